import { callRpc } from "../client";

export interface TrackerScreenshotDoneParams {
  p_id: string;
}

export const trackerScreenshotDoneParams = (id: string): TrackerScreenshotDoneParams => ({ p_id: id });

export const trackerScreenshotDone = (id: string) =>
  callRpc<null>("tracker_screenshot_done", trackerScreenshotDoneParams(id));
