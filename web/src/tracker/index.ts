export { useTracker, createTracker, defaultTrackerDeps } from "./useTracker";
export { TrackerController, type TrackerDeps, type PageSignals } from "./controller";
export { isClockedIn, trackingArgs, buildLiveModel, buildWorkerProfile, nameFromEmail } from "./model";
export { supabaseAuth, type AuthPort, type AuthSession, type AuthUser } from "./auth";
export type * from "./types";
