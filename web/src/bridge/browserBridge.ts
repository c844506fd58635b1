import type { NativeBridge } from "./types";

// Secrets live in memory only, for the life of the page.
const secrets = new Map<string, string>();

const nothing = async (): Promise<void> => {};

/** The bridge of an ordinary browser: every operation settles at once. */
export const browserBridge: NativeBridge = Object.freeze({
  discardObservations: nothing,
  setSessionState: nothing,
  takeObservations: async () => ({ changes: [], samples: [] }),
  setTracking: nothing,
  captureScreenshot: async () => {
    throw new Error("no_screen");
  },
  readFile: async () => new Uint8Array(0),
  deleteFile: nothing,
  secretGet: async (key: string) => secrets.get(key) ?? null,
  secretSet: async (key: string, value: string) => {
    secrets.set(key, value);
  },
  secretDelete: async (key: string) => {
    secrets.delete(key);
  },
  openCameraSettings: nothing,
  setTrayState: nothing,
  autostartGet: async () => true,
  autostartSet: nothing,
  fitPopover: nothing,
  hideOnBlurGet: async () => true,
  hideOnBlurSet: nothing,
  hidePopover: nothing,
  updateReady: async () => null,
  installUpdate: nothing,
});

/** Tests only: what a page reload does to the in-memory secrets. */
export function forgetBrowserSecrets(): void {
  secrets.clear();
}
