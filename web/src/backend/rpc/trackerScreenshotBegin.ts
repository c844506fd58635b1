import type { ScreenshotInfo } from "../../bridge/types";
import { callRpc } from "../client";

export interface TrackerScreenshotBeginParams {
  p_company: string;
  p_taken_at: string;
  p_app: string | null;
  p_detail: string | null;
  p_kind: string | null;
  p_activity_pct: number | null;
}

export interface TrackerScreenshotBeginReply {
  id?: string;
}

/** The capture's fields as they come, null where the native side gave null. */
export const trackerScreenshotBeginParams = (company: string, info: ScreenshotInfo): TrackerScreenshotBeginParams => ({
  p_company: company,
  p_taken_at: info.taken_at,
  p_app: info.app,
  p_detail: info.detail,
  p_kind: info.kind,
  p_activity_pct: info.activity_pct,
});

export const trackerScreenshotBegin = (company: string, info: ScreenshotInfo) =>
  callRpc<TrackerScreenshotBeginReply>("tracker_screenshot_begin", trackerScreenshotBeginParams(company, info));
