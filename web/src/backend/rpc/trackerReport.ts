import type { ActivitySample, ChangeRecord } from "../../bridge/types";
import { callRpc } from "../client";
import { toIsoTime } from "../time";

/** A queued change as sent: its report sequence number and the observed record. */
export type ReportChange = ChangeRecord & { seq: number };

export interface ReportBatch {
  ended_at?: string;
  changes: ReportChange[];
  samples: ActivitySample[];
}

export interface TrackerReportParams {
  p_company: string;
  p_batch: ReportBatch;
}

export interface TrackerReportReply {
  reopened?: boolean;
}

const optionalKeys = ["app", "detail", "kind", "category"] as const;

function sentChange(change: ReportChange): ReportChange {
  const sent: ReportChange = { seq: change.seq, at: toIsoTime(change.at), status: change.status };
  for (const key of optionalKeys) {
    const value = change[key];
    if (value !== undefined && value !== null) sent[key] = value;
  }
  return sent;
}

/**
 * The report of one batch; `endedAt` only when the report belongs to a
 * clock-out (the clock-out time).
 */
export function trackerReportParams(
  company: string,
  batch: { changes: readonly ReportChange[]; samples: readonly ActivitySample[] },
  endedAt?: number | string | null,
): TrackerReportParams {
  const sent: ReportBatch = {
    changes: batch.changes.map(sentChange),
    samples: batch.samples.map((sample) => ({ bucket_start: toIsoTime(sample.bucket_start), pct: sample.pct })),
  };
  if (endedAt !== undefined && endedAt !== null) sent.ended_at = toIsoTime(endedAt);
  return { p_company: company, p_batch: sent };
}

export const trackerReport = (
  company: string,
  batch: { changes: readonly ReportChange[]; samples: readonly ActivitySample[] },
  endedAt?: number | string | null,
) => callRpc<TrackerReportReply>("tracker_report", trackerReportParams(company, batch, endedAt));
