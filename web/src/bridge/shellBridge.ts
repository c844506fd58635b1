import { toBytes } from "./bytes";
import type { Invoke, NativeBridge, ObservationBatch, ScreenshotInfo, TrackingSettings } from "./types";

/** The bridge over the shell's invoke; only read_file's reply is converted. */
export function makeShellBridge(invoke: Invoke): NativeBridge {
  const call = <T>(command: string, args: Record<string, unknown> = {}) => invoke(command, args) as Promise<T>;
  return {
    discardObservations: () => call("discard_observations"),
    setSessionState: (resolved, clockedIn) => call("set_session_state", { resolved, clocked_in: clockedIn }),
    takeObservations: () => call<ObservationBatch>("take_observations"),
    setTracking: (settings: TrackingSettings) =>
      call("set_tracking", {
        on: settings.on,
        idle_limit_min: settings.idle_limit_min,
        reading_grace_min: settings.reading_grace_min,
        apps: settings.apps,
        activity: settings.activity,
      }),
    captureScreenshot: () => call<ScreenshotInfo>("capture_screenshot"),
    readFile: async (path) => toBytes(await invoke("read_file", { path })),
    deleteFile: (path) => call("delete_file", { path }),
    secretGet: (key) => call<string | null>("secret_get", { key }),
    secretSet: (key, value) => call("secret_set", { key, value }),
    secretDelete: (key) => call("secret_delete", { key }),
    openCameraSettings: () => call("open_camera_settings"),
    setTrayState: (on) => call("set_tray_state", { on }),
    autostartGet: () => call<boolean>("autostart_get"),
    autostartSet: (on) => call("autostart_set", { on }),
    fitPopover: (height) => call("fit_popover", { height }),
    hideOnBlurGet: () => call<boolean>("hide_on_blur_get"),
    hideOnBlurSet: (on) => call("hide_on_blur_set", { on }),
    hidePopover: () => call("hide_popover"),
    updateReady: () => call<string | null>("update_ready"),
    installUpdate: () => call("install_update"),
  };
}
