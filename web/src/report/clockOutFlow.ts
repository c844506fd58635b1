import type { TrackingSettings } from "../bridge/types";
import { errorCode, toIsoTime } from "../backend";
import { isActive, sendReport, type ReportContext } from "./sendReport";

export type ClockOutOutcome =
  | { kind: "done"; workedMs: number | null }
  | { kind: "offline" }
  | { kind: "refused"; code: string };

export const clockOutTracking: TrackingSettings = {
  on: false,
  idle_limit_min: 5,
  reading_grace_min: 15,
  apps: false,
  activity: false,
};

const offline: ClockOutOutcome = { kind: "offline" };

/**
 * Ends the day: tracking off, the last drain queued and the clock-out time
 * stored before any network call, then everything flushed with that time and
 * the clock-out itself sent. A pending clock-out resumes from the flush.
 */
export async function clockOutFlow(context: ReportContext): Promise<ClockOutOutcome> {
  const { queue } = context;
  const stored = queue.pendingClockOut();
  const endedAt = stored ?? (context.now ?? Date.now)();

  if (stored === null) {
    await context.native.setTracking({ ...clockOutTracking });
    const drained = await context.native.takeObservations();
    if (!isActive(context)) return offline;
    queue.addObservations(drained);
    queue.markClockOut(endedAt);
  }

  while (queue.pending() > 0) {
    const outcome = await sendReport({ ...context, endedAt, collect: false });
    if (outcome.kind === "ok") continue;
    if (outcome.kind === "refused") return { kind: "refused", code: outcome.code };
    // The backend has no open day to report into: what is queued can never be
    // accepted, so it is dropped (as a plain report would) and the clock-out
    // itself settles the day below.
    if (outcome.kind === "not_clocked_in") {
      if (!isActive(context)) return offline;
      queue.clear();
      break;
    }
    return offline;
  }

  if (!isActive(context)) return offline;
  let reply: Awaited<ReturnType<ReportContext["rpc"]>>;
  try {
    reply = await context.rpc("tracker_clock_out", { p_company: context.company, p_ended_at: toIsoTime(endedAt) });
  } catch {
    return offline;
  }
  if (!isActive(context)) return offline;
  const code = reply.error ? errorCode(reply.error) : null;
  if (!reply.error || code === "not_clocked_in") {
    queue.clearClockOut();
    const worked = (reply.data as { worked_ms?: unknown } | null)?.worked_ms;
    return { kind: "done", workedMs: typeof worked === "number" ? worked : null };
  }
  return code ? { kind: "refused", code } : offline;
}

export async function flushPendingClockOut(context: ReportContext): Promise<ClockOutOutcome | null> {
  if (context.queue.pendingClockOut() === null) return null;
  return clockOutFlow(context);
}
