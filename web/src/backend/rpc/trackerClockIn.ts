import { callRpc } from "../client";
import { frontEndVersion } from "../constants";
import { localTimeZone } from "../time";

export interface TrackerClockInParams {
  p_company: string;
  p_photo_result: null;
  p_photo_key: null;
  p_timezone: string;
  p_os: "windows";
  p_version: string;
}

export const trackerClockInParams = (company: string): TrackerClockInParams => ({
  p_company: company,
  p_photo_result: null,
  p_photo_key: null,
  p_timezone: localTimeZone(),
  p_os: "windows",
  p_version: frontEndVersion,
});

export const trackerClockIn = (company: string) => callRpc<null>("tracker_clock_in", trackerClockInParams(company));
