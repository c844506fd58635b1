import { describe, expect, it, vi } from "vitest";
import { memoryQueueStore, ReportQueue } from "../queue";
import { dayStart, pageFixture } from "../test-support/fixture";
import { logTickGap, readTickGaps } from "./tickGaps";
import { clockOutFlow, clockOutTracking, flushPendingClockOut } from "./clockOutFlow";
import { sendReport, type ReportContext } from "./sendReport";
import type { Page } from "../test-support/pageHarness";
import { callRpcWith } from "../test-support/rpc";

const fx = pageFixture();

function changes(count: number, from = dayStart) {
  return Array.from({ length: count }, (_, i) => ({
    at: new Date(from + i * 1000).toISOString(),
    status: i % 3 === 0 ? "idle" : "working",
    app: "Code",
    detail: `obs-${i}`,
  }));
}

/** A clocked-in worker and a report context over the page's own pieces. */
async function clockedIn(email = "flow@example.com"): Promise<{ page: Page; context: ReportContext }> {
  const page = await fx.ready(email);
  await page.controller.getSnapshot().agree();
  await page.controller.getSnapshot().clockIn();
  await page.settle();
  const native = page.native.bridge;
  const rpc: ReportContext["rpc"] = (name, params) => {
    page.rpcs.push({ name, params, at: Date.now() });
    return callRpcWith(page.client, name, params);
  };
  return { page, context: { rpc, native, queue: page.queue, company: page.controller.getSnapshot().company!.company_id } };
}

describe("sendReport", () => {
  it("while a clock-out is pending and without endedAt, neither the native side nor the backend is asked", async () => {
    const { page, context } = await clockedIn();
    page.queue.markClockOut(dayStart);
    const calls = page.native.calls.length;
    const reports = page.rpcsOf("tracker_report").length;
    expect(await sendReport(context)).toEqual({ kind: "offline" });
    expect(page.native.calls.length).toBe(calls);
    expect(page.rpcsOf("tracker_report").length).toBe(reports);
  });

  it("a context that goes stale while the report is out acknowledges nothing", async () => {
    const { page, context } = await clockedIn();
    page.queue.addObservations({ changes: changes(3), samples: [] });
    let active = true;
    await fx.backend.control("fault", { target: "tracker_report", mode: "delay", ms: 100, times: 1 });
    const sending = sendReport({ ...context, collect: false, active: () => active });
    await fx.arrived("tracker_report", 1);
    active = false;
    await vi.advanceTimersByTimeAsync(100);
    expect(await sending).toEqual({ kind: "offline" });
    expect(page.queue.pending()).toBe(3);
    // The backend did record it; the resend under the same numbers is not counted twice.
    expect(await sendReport({ ...context, collect: false })).toEqual({ kind: "ok", reopened: false });
    const state = await fx.backend.control<{ reports: { fresh: number }[] }>("state");
    expect(state.reports.map((report) => report.fresh)).toEqual([3, 0]);
  });

  it.each([
    ["a refusal code", { mode: "refuse", code: "plan_required" }, { kind: "refused", code: "plan_required" }],
    ["not_clocked_in", { mode: "refuse", code: "not_clocked_in" }, { kind: "not_clocked_in" }],
    ["an outage", { mode: "outage" }, { kind: "offline" }],
    ["a cut connection", { mode: "drop" }, { kind: "offline" }],
    ["a server error", { mode: "status", status: 500, body: { message: "Internal" } }, { kind: "offline" }],
  ])("%s keeps the queue", async (_label, fault, outcome) => {
    const { page, context } = await clockedIn();
    page.queue.addObservations({ changes: changes(2), samples: [{ bucket_start: new Date(dayStart).toISOString(), pct: 50 }] });
    await fx.backend.control("fault", { target: "tracker_report", times: 1, ...fault });
    expect(await sendReport({ ...context, collect: false })).toEqual(outcome);
    expect(page.queue.pending()).toBe(3);
  });

  it("a drain that fails is ignored and the queue is still reported", async () => {
    const { page, context } = await clockedIn();
    page.queue.addObservations({ changes: changes(2), samples: [] });
    page.native.script.takeObservations = () => Promise.reject("poisoned");
    expect(await sendReport(context)).toEqual({ kind: "ok", reopened: false });
    expect(page.queue.pending()).toBe(0);
  });

  it("reopened is true only for the boolean true", async () => {
    const { page, context } = await clockedIn("reopen@example.com");
    await fx.backend.control("auto-out", { email: "reopen@example.com", company: "Northwind Studio" });
    vi.setSystemTime(dayStart + 60_000);
    page.queue.addObservations({ changes: [{ at: new Date(dayStart + 30_000).toISOString(), status: "working" }], samples: [] });
    expect(await sendReport({ ...context, collect: false })).toEqual({ kind: "ok", reopened: true });
    for (const reopened of [1, "true", null]) {
      const rpc: ReportContext["rpc"] = async () => ({ data: { reopened }, error: null });
      page.queue.addObservations({ changes: changes(1), samples: [] });
      expect(await sendReport({ ...context, rpc, collect: false })).toEqual({ kind: "ok", reopened: false });
    }
  });
});

describe("clockOutFlow", () => {
  it("flushes 450 queued changes as 200, 200 and 50, each with the clock-out time", async () => {
    const { page, context } = await clockedIn("big@example.com");
    page.native.script.takeObservations = () => ({ changes: changes(450), samples: [{ bucket_start: new Date(dayStart).toISOString(), pct: 70 }] });
    vi.setSystemTime(dayStart + 3_600_000);
    const outcome = await clockOutFlow(context);
    expect(outcome).toEqual({ kind: "done", workedMs: 3_600_000 });
    expect(page.native.callsOf("setTracking").at(-1)).toEqual([clockOutTracking]);
    const reports = page.rpcsOf("tracker_report").map((entry) => entry.params.p_batch as { ended_at: string; changes: unknown[]; samples: unknown[] });
    const ended = new Date(dayStart + 3_600_000).toISOString();
    expect(reports.map((batch) => batch.changes.length)).toEqual([200, 200, 50]);
    expect(reports.map((batch) => batch.ended_at)).toEqual([ended, ended, ended]);
    expect(reports[0]!.samples).toEqual([{ bucket_start: new Date(dayStart).toISOString(), pct: 70 }]);
    expect(page.rpcsOf("tracker_clock_out").map((entry) => entry.params)).toEqual([{ p_company: context.company, p_ended_at: ended }]);
    expect(page.queue.pending()).toBe(0);
    expect(page.queue.pendingClockOut()).toBeNull();
    const state = await fx.backend.control<{ reports: { fresh: number }[] }>("state");
    expect(state.reports.reduce((sum, report) => sum + report.fresh, 0)).toBe(450);
  });

  it("offline in the flush keeps the time; a retry sends it without switching tracking off or draining", async () => {
    const { page, context } = await clockedIn();
    page.native.script.takeObservations = () => ({ changes: changes(5), samples: [] });
    await fx.backend.control("fault", { target: "tracker_report", mode: "outage", times: 1 });
    vi.setSystemTime(dayStart + 120_000);
    expect(await clockOutFlow(context)).toEqual({ kind: "offline" });
    expect(page.queue.pendingClockOut()).toBe(dayStart + 120_000);
    const drains = page.native.callsOf("takeObservations").length;
    const switches = page.native.callsOf("setTracking").length;
    vi.setSystemTime(dayStart + 900_000);
    expect(await flushPendingClockOut(context)).toEqual({ kind: "done", workedMs: 120_000 });
    expect(page.native.callsOf("takeObservations").length).toBe(drains);
    expect(page.native.callsOf("setTracking").length).toBe(switches);
    expect(page.rpcsOf("tracker_clock_out").at(-1)?.params.p_ended_at).toBe(new Date(dayStart + 120_000).toISOString());
    expect(await flushPendingClockOut(context)).toBeNull();
  });

  it("tracker_clock_out answered not_clocked_in is done", async () => {
    const { page, context } = await clockedIn();
    await fx.backend.control("fault", { target: "tracker_clock_out", mode: "refuse", code: "not_clocked_in", times: 1 });
    expect(await clockOutFlow(context)).toEqual({ kind: "done", workedMs: null });
    expect(page.queue.pendingClockOut()).toBeNull();
  });

  it("a flush report answered not_clocked_in drops what cannot be accepted and settles the clock-out", async () => {
    const { page, context } = await clockedIn("ended@example.com");
    // Changes from before the backend ended the day: nothing resumes it.
    page.native.script.takeObservations = () => ({ changes: changes(3, dayStart - 10_000), samples: [] });
    await fx.backend.control("auto-out", { email: "ended@example.com", company: "Northwind Studio" });
    const outcome = await clockOutFlow(context);
    expect(outcome).toEqual({ kind: "done", workedMs: null });
    expect(page.queue.pending()).toBe(0);
    expect(page.queue.pendingClockOut()).toBeNull();
  });

  it("a native failure in the first step passes to the caller before anything is marked", async () => {
    const { page, context } = await clockedIn();
    page.native.script.setTracking = () => Promise.reject("poisoned");
    await expect(clockOutFlow(context)).rejects.toBe("poisoned");
    expect(page.queue.pendingClockOut()).toBeNull();
  });

  it("a stale context after the drain queues nothing and marks nothing", async () => {
    const queue = new ReportQueue(memoryQueueStore());
    let active = true;
    const native = {
      setTracking: async () => null,
      takeObservations: async () => {
        active = false;
        return { changes: changes(2), samples: [] };
      },
    } as unknown as ReportContext["native"];
    const rpc = vi.fn();
    expect(await clockOutFlow({ rpc, native, queue, company: "c", active: () => active })).toEqual({ kind: "offline" });
    expect(queue.pending()).toBe(0);
    expect(queue.pendingClockOut()).toBeNull();
    expect(rpc).not.toHaveBeenCalled();
  });
});

describe("tick-gap log", () => {
  it.each([
    [90_000, []],
    [90_001, ["tavelin: report tick gap 90 s"]],
    [91_500, ["tavelin: report tick gap 92 s"]],
  ])("a gap of %i ms warns %j", (gap, warnings) => {
    const storage = new Map<string, string>();
    const store = { getItem: (k: string) => storage.get(k) ?? null, setItem: (k: string, v: string) => void storage.set(k, v) };
    const seen: string[] = [];
    logTickGap(store, { at: 1, gap, hidden: true }, (text) => seen.push(text));
    expect(seen).toEqual(warnings);
    expect(readTickGaps(store)).toEqual([{ at: 1, gap, hidden: true }]);
  });

  it("an unreadable log starts afresh", () => {
    const storage = new Map<string, string>([["tavelin-tick-gaps", "{not json"]]);
    const store = { getItem: (k: string) => storage.get(k) ?? null, setItem: (k: string, v: string) => void storage.set(k, v) };
    logTickGap(store, { at: 5, gap: 60_000, hidden: false }, () => {});
    expect(readTickGaps(store)).toEqual([{ at: 5, gap: 60_000, hidden: false }]);
  });
});
