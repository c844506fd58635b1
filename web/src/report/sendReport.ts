import type { NativeBridge } from "../bridge/types";
import { errorCode, trackerReportParams } from "../backend";
import type { ReportQueue } from "../queue";

/** A remote procedure call that resolves to its reply or its error. */
export type Rpc = (
  name: string,
  params: Record<string, unknown>,
) => Promise<{ data: unknown; error: { message: string } | null }>;

export interface ReportContext {
  rpc: Rpc;
  native: NativeBridge;
  queue: ReportQueue;
  company: string;
  /** False once the flow's session or company has changed. */
  active?: () => boolean;
  /** The clock-out time; only for the reports of a clock-out. */
  endedAt?: number;
  /** False skips the native drain. */
  collect?: boolean;
  now?: () => number;
}

export type ReportOutcome =
  | { kind: "ok"; reopened: boolean }
  | { kind: "offline" }
  | { kind: "refused"; code: string }
  | { kind: "not_clocked_in" };

export function isActive(context: { active?: () => boolean }): boolean {
  return context.active ? context.active() : true;
}

const offline: ReportOutcome = { kind: "offline" };

/** Drains the native side into the queue and sends the queue's next batch. */
export async function sendReport(context: ReportContext): Promise<ReportOutcome> {
  const { queue } = context;
  const forClockOut = context.endedAt !== undefined;
  if (!forClockOut && queue.pendingClockOut() !== null) return offline;

  if (context.collect !== false) {
    try {
      const drained = await context.native.takeObservations();
      if (!isActive(context)) return offline;
      queue.addObservations(drained);
    } catch {
      // The queue still holds what earlier drains gave; report that.
    }
  }
  if (!isActive(context)) return offline;
  // A clock-out may have been marked while the drain was out.
  if (!forClockOut && queue.pendingClockOut() !== null) return offline;

  const batch = queue.batch();
  let reply: Awaited<ReturnType<Rpc>>;
  try {
    reply = await context.rpc(
      "tracker_report",
      trackerReportParams(context.company, batch, context.endedAt) as unknown as Record<string, unknown>,
    );
  } catch {
    return offline;
  }
  if (reply.error) {
    const code = errorCode(reply.error);
    if (code === "not_clocked_in") return { kind: "not_clocked_in" };
    return code ? { kind: "refused", code } : offline;
  }
  if (!isActive(context)) return offline;
  queue.ack(batch);
  const data = reply.data as { reopened?: unknown } | null;
  return { kind: "ok", reopened: data?.reopened === true };
}
