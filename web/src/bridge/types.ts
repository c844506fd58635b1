/** Activity status texts of the native engine. */
export type ActivityStatus = "working" | "idle" | "meeting" | (string & {});

/** One observed change; optional fields are left out when unknown. */
export interface ChangeRecord {
  at: string;
  status: ActivityStatus;
  app?: string;
  detail?: string;
  kind?: string;
  category?: string;
}

/** One ten-minute bucket as reported: its start and the rounded active share. */
export interface ActivitySample {
  bucket_start: string;
  pct: number;
}

export interface ObservationBatch {
  changes: ChangeRecord[];
  samples: ActivitySample[];
}

export interface TrackingSettings {
  on: boolean;
  idle_limit_min: number;
  reading_grace_min: number;
  apps: boolean;
  activity: boolean;
}

export interface ScreenshotInfo {
  path: string;
  size: number;
  taken_at: string;
  app: string | null;
  detail: string | null;
  kind: string | null;
  activity_pct: number | null;
}

/** The front end's only way to the native side: one operation per command. */
export interface NativeBridge {
  discardObservations(): Promise<null | void>;
  setSessionState(resolved: boolean, clockedIn: boolean): Promise<null | void>;
  takeObservations(): Promise<ObservationBatch>;
  setTracking(settings: TrackingSettings): Promise<null | void>;
  captureScreenshot(): Promise<ScreenshotInfo>;
  readFile(path: string): Promise<Uint8Array>;
  deleteFile(path: string): Promise<null | void>;
  secretGet(key: string): Promise<string | null>;
  secretSet(key: string, value: string): Promise<null | void>;
  secretDelete(key: string): Promise<null | void>;
  openCameraSettings(): Promise<null | void>;
  setTrayState(on: boolean): Promise<null | void>;
  autostartGet(): Promise<boolean>;
  autostartSet(on: boolean): Promise<null | void>;
  fitPopover(height: number): Promise<null | void>;
  hideOnBlurGet(): Promise<boolean>;
  hideOnBlurSet(on: boolean): Promise<null | void>;
  hidePopover(): Promise<null | void>;
  updateReady(): Promise<string | null>;
  installUpdate(): Promise<null | void>;
}

/** The shell's command call: name, JSON argument object, options left to the shell. */
export type Invoke = (command: string, args?: Record<string, unknown>, options?: unknown) => Promise<unknown>;

/** The names of the twenty operations, one per native command. */
export const bridgeOperations = [
  "discardObservations",
  "setSessionState",
  "takeObservations",
  "setTracking",
  "captureScreenshot",
  "readFile",
  "deleteFile",
  "secretGet",
  "secretSet",
  "secretDelete",
  "openCameraSettings",
  "setTrayState",
  "autostartGet",
  "autostartSet",
  "fitPopover",
  "hideOnBlurGet",
  "hideOnBlurSet",
  "hidePopover",
  "updateReady",
  "installUpdate",
] as const satisfies readonly (keyof NativeBridge)[];
