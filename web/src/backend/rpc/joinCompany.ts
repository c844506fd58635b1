import { callRpc } from "../client";

export interface JoinCompanyParams {
  p_code: string;
}

/** The invite code as typed, without surrounding white space. */
export const joinCompanyParams = (code: string): JoinCompanyParams => ({ p_code: code.trim() });

export const joinCompany = (code: string) => callRpc<null>("join_company", joinCompanyParams(code));
