import { guardProductionSettings } from "./guard";

export interface BuildSettings {
  /** The backend project's base URL. */
  backendUrl: string;
  /** The project's publishable API key. */
  publishableKey: string;
  /** The maker's web application, which issues upload URLs. */
  webOrigin: string;
}

/** Where development and test builds find tools/dev-backend by default. */
export const devBackendOrigin = "http://127.0.0.1:54321";
export const devPublishableKey = "sb_publishable_tavelin_dev_backend_key_0000000";

const env = import.meta.env;
const production = env.MODE === "production";

function setting(value: unknown, devDefault: string): string {
  if (typeof value === "string" && value !== "") return value;
  return production ? "" : devDefault;
}

export const buildSettings: BuildSettings = Object.freeze({
  backendUrl: setting(env.VITE_BACKEND_URL, devBackendOrigin),
  publishableKey: setting(env.VITE_PUBLISHABLE_KEY, devPublishableKey),
  webOrigin: setting(env.VITE_WEB_ORIGIN, devBackendOrigin),
});

if (production) guardProductionSettings(buildSettings.backendUrl, buildSettings.webOrigin);
