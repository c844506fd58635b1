import { useEffect, useState, useSyncExternalStore } from "react";
import { toast } from "sonner";
import { authStorageKey, backendClient, callRpc } from "../backend";
import { nativeBridge } from "../bridge";
import { buildSettings } from "../config";
import { queueStore, ReportQueue } from "../queue";
import { supabaseAuth, type SupabaseAuthLike } from "./auth";
import { TrackerController, type TrackerDeps } from "./controller";
import type { TrackerResult } from "./types";

/** The page's own wiring: the shell's bridge, the hosted backend, local storage, toasts. */
export function defaultTrackerDeps(): TrackerDeps {
  return {
    bridge: nativeBridge,
    rpc: (name, params) => callRpc(name, params),
    auth: supabaseAuth(backendClient().auth as unknown as SupabaseAuthLike),
    storage: globalThis.localStorage,
    queue: new ReportQueue(queueStore()),
    notify: (text) => {
      toast(text);
    },
    origin: buildSettings.webOrigin,
    authStorageKey: authStorageKey(),
  };
}

export function createTracker(deps: TrackerDeps = defaultTrackerDeps()): TrackerController {
  return new TrackerController(deps);
}

/**
 * The root state hook: a thin binding of one controller to React. The views
 * re-render only when the controller publishes a new state.
 */
export function useTracker(make: () => TrackerController = createTracker): TrackerResult {
  const [controller] = useState(make);
  useEffect(() => {
    controller.start();
    return () => controller.stop();
  }, [controller]);
  return useSyncExternalStore(controller.subscribe, controller.getSnapshot, controller.getSnapshot);
}
