import type { TrackerResult } from "../tracker/types";

type Config = NonNullable<TrackerResult["config"]>;

/** What the root hands to the popover card once a company is open. */
export type CardProps = Pick<
  TrackerResult,
  | "view"
  | "setView"
  | "notice"
  | "dismissNotice"
  | "now"
  | "live"
  | "worker"
  | "startAtLogin"
  | "setStartAtLogin"
  | "hideOnBlur"
  | "setHideOnBlur"
  | "updateVersion"
  | "updateNow"
  | "agree"
  | "clockIn"
  | "clockOut"
  | "signOut"
> & {
  config: Config;
  openCameraSettings?: TrackerResult["openCameraSettings"];
};
