import { callRpc } from "../client";

export interface TrackerConsentParams {
  p_company: string;
  p_key: string;
}

/** The key is the configuration's consent_key, the consent the worker read. */
export const trackerConsentParams = (company: string, consentKey: string): TrackerConsentParams => ({
  p_company: company,
  p_key: consentKey,
});

export const trackerConsent = (company: string, consentKey: string) =>
  callRpc<null>("tracker_consent", trackerConsentParams(company, consentKey));
