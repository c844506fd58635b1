import { callRpc } from "../client";
import { toIsoTime } from "../time";

export interface TrackerClockOutParams {
  p_company: string;
  p_ended_at: string;
}

export interface TrackerClockOutReply {
  worked_ms?: number;
}

export const trackerClockOutParams = (company: string, endedAt: number | string): TrackerClockOutParams => ({
  p_company: company,
  p_ended_at: toIsoTime(endedAt),
});

export const trackerClockOut = (company: string, endedAt: number | string) =>
  callRpc<TrackerClockOutReply>("tracker_clock_out", trackerClockOutParams(company, endedAt));
