import { describe, expect, it, vi } from "vitest";
import { clockOutTracking } from "../report/clockOutFlow";
import { dayStart, pageFixture } from "../test-support/fixture";
import type { Page } from "../test-support/pageHarness";

const fx = pageFixture();

async function consentAndClockIn(page: Page): Promise<void> {
  await page.controller.getSnapshot().agree();
  await page.controller.getSnapshot().clockIn();
  await page.settle();
}

describe("consent", () => {
  it("shows the consent view only from home, and agreeing brings home and tracking", async () => {
    const page = await fx.ready();
    let state = page.controller.getSnapshot();
    expect(state.config?.consented).toBe(false);
    expect(state.view).toBe("consent");
    expect(page.native.callsOf("setTracking").at(-1)).toEqual([
      { on: false, idle_limit_min: 5, reading_grace_min: 3, apps: false, activity: false },
    ]);

    state.setView("settings");
    await page.controller.refreshDay(state.company!.company_id, { configToo: true });
    expect(page.controller.getSnapshot().view).toBe("settings");
    page.controller.getSnapshot().setView("home");
    await page.controller.refreshDay(state.company!.company_id, { configToo: true });
    expect(page.controller.getSnapshot().view).toBe("consent");

    await page.controller.getSnapshot().agree();
    state = page.controller.getSnapshot();
    expect(state.view).toBe("home");
    expect(state.config?.consented).toBe(true);
    expect(page.rpcsOf("tracker_consent").at(-1)?.params).toEqual({ p_company: state.company!.company_id, p_key: "northwind-v1" });

    await state.clockIn();
    state = page.controller.getSnapshot();
    expect(state.live.status).toBe("working");
    expect(state.live.clockedInAt).toBe(dayStart);
    expect(page.native.callsOf("setTracking").at(-1)).toEqual([
      { on: true, idle_limit_min: 5, reading_grace_min: 3, apps: true, activity: true },
    ]);
    expect(page.native.callsOf("setTrayState").at(-1)).toEqual([true]);
    expect(page.native.callsOf("setSessionState").at(-1)).toEqual([true, true]);
    expect(page.notes).toEqual([]);
  });

  it("a membership refusal during consent is announced once", async () => {
    const page = await fx.ready("gone@example.com");
    await fx.backend.control("member", { email: "gone@example.com", company: "Northwind Studio" });
    await page.controller.getSnapshot().agree();
    await page.settle();
    expect(page.notes).toEqual(["You were removed from this company."]);
    expect(page.controller.getSnapshot().phase).toBe("no-company");
  });
});

describe("clock-in refusals are announced once", () => {
  it.each([
    ["consent_required", { mode: "refuse", code: "consent_required" }, "Please read and agree first.", true],
    ["clocked_in_elsewhere", { mode: "refuse", code: "clocked_in_elsewhere" }, "You're clocked in at another company.", false],
    ["a code without a text", { mode: "refuse", code: "weird_code" }, "Something went wrong. Try again.", false],
    ["no connection", { mode: "outage" }, "No connection. Try again in a moment.", false],
    ["a dropped connection", { mode: "drop" }, "No connection. Try again in a moment.", false],
  ])("%s", async (_label, fault, text, refetched) => {
    const page = await fx.ready();
    await page.controller.getSnapshot().agree();
    const configs = page.rpcsOf("tracker_config").length;
    await fx.backend.control("fault", { target: "tracker_clock_in", times: 1, ...fault });
    await page.controller.getSnapshot().clockIn();
    await page.settle();
    expect(page.notes).toEqual([text]);
    expect(page.rpcsOf("tracker_config").length).toBe(configs + (refetched ? 1 : 0));
    expect(page.controller.getSnapshot().live.status).toBe("clockedout");
    if (!refetched) {
      expect(page.controller.inspect().resolved).toBe(false);
      expect(page.native.callsOf("setSessionState").at(-1)).toEqual([false, false]);
    }
  });

  it("photo_required from the company's settings", async () => {
    await fx.backend.control("invite", { email: "photo@example.com", company: "Lumen Photo Desk" });
    await fx.signIn("photo@example.com");
    fx.storage.view().setItem("tavelin-company", await fx.companyId("Lumen Photo Desk"));
    const page = fx.open();
    page.controller.start();
    await page.settle();
    await consentAndClockIn(page);
    expect(page.notes).toEqual(["Your manager asks for a clock-in photo. This version can't take one yet."]);
  });

  it("a membership refusal clears the queue and leaves the company", async () => {
    const page = await fx.ready("removed@example.com");
    await page.controller.getSnapshot().agree();
    page.queue.addObservations({ changes: [{ at: "2026-03-02T08:59:00.000Z", status: "working" }], samples: [] });
    page.queue.markClockOut(dayStart - 1000);
    await fx.backend.control("member", { email: "removed@example.com", company: "Northwind Studio" });
    await page.controller.getSnapshot().clockIn();
    await page.settle();
    const state = page.controller.getSnapshot();
    expect(page.notes).toEqual(["You were removed from this company."]);
    expect(state.phase).toBe("no-company");
    expect(state.company).toBeNull();
    expect(state.config).toBeNull();
    expect(page.queue.pending()).toBe(0);
    expect(page.queue.pendingClockOut()).toBeNull();
    expect(state.pendingOut).toBe(false);
  });

  it("an authentication refusal signs out with the note and keeps the queue", async () => {
    const page = await fx.ready();
    page.queue.addObservations({ changes: [{ at: "2026-03-02T08:59:00.000Z", status: "working" }], samples: [] });
    await fx.backend.control("fault", { target: "tracker_today", mode: "refuse", code: "not_authenticated", times: 1 });
    await page.controller.refreshDay(page.controller.getSnapshot().company!.company_id);
    await page.settle();
    const state = page.controller.getSnapshot();
    expect(state.phase).toBe("signed-out");
    expect(state.loginNote).toBe("Sign in again with the code we email you.");
    expect(page.queue.pending()).toBe(1);
    expect(fx.secrets.has("sb-127-auth-token")).toBe(false);
  });
});

describe("stale replies change nothing", () => {
  it("a session reset while openCompany waits: true, and the phase is left to the reset's caller", async () => {
    const page = await fx.ready();
    const company = page.controller.getSnapshot().company!;
    await fx.backend.control("fault", { target: "tracker_today", mode: "delay", ms: 150, times: 1 });
    const opening = page.controller.getSnapshot().openCompany(company);
    await fx.arrived("tracker_today", 2);
    await page.controller.resetSession(true);
    await vi.advanceTimersByTimeAsync(150);
    expect(await opening).toBe(true);
    const state = page.controller.getSnapshot();
    expect(state.phase).toBe("ready");
    expect(state.config).toBeNull();
    expect(page.controller.inspect().today).toBeNull();
    expect(page.controller.inspect().resolved).toBe(false);
  });

  it("a refresh answered after another company was opened", async () => {
    await fx.backend.control("invite", { email: "two@example.com", company: "Harbor Works" });
    fx.storage.view().setItem("tavelin-company", await fx.companyId("Northwind Studio"));
    const page = await fx.ready("two@example.com");
    const north = fx.membership(page, "Northwind Studio");
    const harbor = fx.membership(page, "Harbor Works");
    page.queue.addObservations({ changes: [{ at: "2026-03-02T08:59:00.000Z", status: "working" }], samples: [] });
    await fx.backend.control("fault", { target: "tracker_config", mode: "delay", ms: 200, times: 1 });
    const late = page.controller.refreshDay(north.company_id, { configToo: true });
    await fx.arrived("tracker_config", 2);
    expect(await page.controller.getSnapshot().openCompany(harbor)).toBe(true);
    await vi.advanceTimersByTimeAsync(200);
    expect(await late).toEqual({ cfg: null, today: null });
    const state = page.controller.getSnapshot();
    expect(state.company?.company_name).toBe("Harbor Works");
    expect(state.config?.company_name).toBe("Harbor Works");
    // Leaving a company for another empties the queue.
    expect(page.queue.pending()).toBe(0);
    expect(fx.storage.map.get("tavelin-company")).toBe(harbor.company_id);
  });

  it("opening the company already open neither resets nor discards", async () => {
    const page = await fx.ready();
    const discards = page.native.callsOf("discardObservations").length;
    const generation = page.controller.inspect().sessionGen;
    expect(await page.controller.getSnapshot().openCompany(page.controller.getSnapshot().company!)).toBe(true);
    expect(page.native.callsOf("discardObservations").length).toBe(discards);
    expect(page.controller.inspect().sessionGen).toBe(generation);
  });
});

describe("clock-out", () => {
  it("offline keeps the time; after a restart the first tick completes it with that time", async () => {
    let observed = 0;
    const script = {
      takeObservations: () => ({
        changes: [{ at: new Date(Date.now() - 500).toISOString(), status: "working", app: "Code", detail: `obs-${++observed}` }],
        samples: [],
      }),
    };
    const page = await fx.ready("out@example.com", { script });
    await consentAndClockIn(page);
    await page.run(120_000);
    await fx.backend.control("fault", { target: "tracker_report", mode: "outage" });
    vi.setSystemTime(dayStart + 600_000);
    const clockOutAt = Date.now();
    await page.controller.getSnapshot().clockOut();
    let state = page.controller.getSnapshot();
    expect(page.notes).toEqual(["You're offline. Your clock-out is saved and will be sent when you're back online."]);
    expect(state.pendingOut).toBe(true);
    expect(state.live.status).toBe("clockedout");
    expect(page.queue.pendingClockOut()).toBe(clockOutAt);
    const tracking = page.native.callsOf("setTracking");
    expect(tracking.at(-2)).toEqual([clockOutTracking]);
    expect(tracking.at(-1)?.[0]).toMatchObject({ on: false, apps: false, activity: false });
    expect(page.native.callsOf("setTrayState").at(-1)).toEqual([false]);
    page.close();

    await fx.backend.control("faults/clear", {});
    vi.setSystemTime(dayStart + 900_000);
    const next = fx.open({ script });
    next.controller.start();
    await next.settle();
    state = next.controller.getSnapshot();
    expect(state.phase).toBe("ready");
    expect(state.pendingOut).toBe(true);
    await next.run(60_000);
    state = next.controller.getSnapshot();
    expect(state.pendingOut).toBe(false);
    expect(next.queue.pendingClockOut()).toBeNull();
    expect(next.queue.pending()).toBe(0);
    expect(next.native.callsOf("takeObservations")).toHaveLength(0);
    const ended = new Date(clockOutAt).toISOString();
    expect(next.rpcsOf("tracker_report").map((entry) => (entry.params.p_batch as { ended_at?: string }).ended_at)).toEqual([ended]);
    expect(next.rpcsOf("tracker_clock_out").map((entry) => entry.params.p_ended_at)).toEqual([ended]);
    const world = await fx.backend.control<{ days: Record<string, { ended_at: string }[]> }>("state");
    expect(Object.values(world.days).flat().map((day) => day.ended_at)).toEqual([ended]);
  });

  it("done raises the clocked-out notice with the worked time", async () => {
    const page = await fx.ready();
    await consentAndClockIn(page);
    vi.setSystemTime(dayStart + 3_600_000);
    await page.controller.getSnapshot().clockOut();
    const state = page.controller.getSnapshot();
    expect(state.notice).toEqual({ kind: "clocked-out", workedMs: 3_600_000 });
    expect(state.live.status).toBe("clockedout");
    expect(page.notes).toEqual([]);
    expect(page.native.callsOf("setSessionState").at(-1)).toEqual([true, false]);
  });

  it("refused is announced once and leaves the clock-out pending and the session unsettled", async () => {
    const page = await fx.ready();
    await consentAndClockIn(page);
    await fx.backend.control("fault", { target: "tracker_clock_out", mode: "refuse", code: "plan_required", times: 1 });
    await page.controller.getSnapshot().clockOut();
    await page.settle();
    expect(page.notes).toEqual(["Your company's plan doesn't include that."]);
    expect(page.queue.pendingClockOut()).not.toBeNull();
    expect(page.controller.inspect().resolved).toBe(false);
    // A later tick completes it silently.
    await page.run(60_000);
    expect(page.queue.pendingClockOut()).toBeNull();
    expect(page.controller.getSnapshot().pendingOut).toBe(false);
    expect(page.notes).toHaveLength(1);
  });
});

describe("report loop", () => {
  it("logs the gap of every tick, the newest 50, and warns above 90 s", async () => {
    const page = await fx.ready();
    await consentAndClockIn(page);
    await page.run(60 * 60_000);
    const log = JSON.parse(fx.storage.map.get("tavelin-tick-gaps")!) as { at: number; gap: number; hidden: boolean }[];
    expect(log).toHaveLength(50);
    expect(log.every((entry) => entry.gap === 60_000 && entry.hidden === false)).toBe(true);
    expect(log.at(-1)?.at).toBe(dayStart + 3_600_000);
    expect(page.warnings).toEqual([]);

    // A machine that slept: the clock jumps between two ticks.
    vi.setSystemTime(Date.now() + 31_000);
    await page.run(60_000);
    expect(page.warnings).toEqual(["tavelin: report tick gap 91 s"]);
  });

  it("asks for the settings every fifth tick and passes a change on to tracking", async () => {
    const page = await fx.ready();
    await consentAndClockIn(page);
    const configs = page.rpcsOf("tracker_config").length;
    await page.run(5 * 60_000);
    expect(page.rpcsOf("tracker_config").length).toBe(configs + 1);
    expect(page.rpcsOf("tracker_today").length).toBeGreaterThanOrEqual(5);
    await fx.backend.control("config", { company: "Northwind Studio", apps: false, idle_limit_min: 9 });
    await page.run(5 * 60_000);
    expect(page.native.callsOf("setTracking").at(-1)).toEqual([
      { on: true, idle_limit_min: 9, reading_grace_min: 3, apps: false, activity: true },
    ]);
  });

  it("a day ended by the backend switches tracking off, drops the queue and raises auto-out", async () => {
    const page = await fx.ready("auto@example.com", {
      script: { takeObservations: () => ({ changes: [{ at: new Date(Date.now()).toISOString(), status: "idle" }], samples: [] }) },
    });
    await consentAndClockIn(page);
    await fx.backend.control("auto-out", { email: "auto@example.com", company: "Northwind Studio" });
    const seq = page.queue.seq;
    await page.run(60_000);
    const state = page.controller.getSnapshot();
    expect(state.notice).toEqual({ kind: "auto-out", at: dayStart + 60_000 });
    expect(page.queue.pending()).toBe(0);
    expect(page.queue.seq).toBeGreaterThan(seq);
    expect(page.native.callsOf("setTracking").some(([settings]) => settings.on === false && settings.idle_limit_min === 5)).toBe(true);
    expect(state.live.status).toBe("clockedout");
  });
});

describe("updates", () => {
  it("installs by itself only once the worker is known to be clocked out", async () => {
    let version: string | null = null;
    const installs: number[] = [];
    const page = await fx.ready("upd@example.com", {
      script: { updateReady: () => version, installUpdate: () => {
        installs.push(Date.now());
        return null;
      } },
    });
    await consentAndClockIn(page);
    version = "1.2.0";
    await page.run(60_000);
    expect(page.controller.getSnapshot().updateVersion).toBe("1.2.0");
    expect(installs).toEqual([]);
    await page.controller.getSnapshot().updateNow();
    expect(page.notes).toEqual(["Update ready, installs when you clock out"]);
    expect(installs).toEqual([]);

    await page.controller.getSnapshot().clockOut();
    await page.settle();
    expect(installs).toHaveLength(1);
  });

  it("an unsettled session after a failed clock-in installs nothing", async () => {
    const installs: number[] = [];
    const page = await fx.ready("upd2@example.com", {
      script: { updateReady: () => null, installUpdate: () => {
        installs.push(Date.now());
        return null;
      } },
    });
    await page.controller.getSnapshot().agree();
    await fx.backend.control("fault", { target: "tracker_clock_in", mode: "outage", times: 1 });
    await page.controller.getSnapshot().clockIn();
    page.native.script.updateReady = () => "1.2.0";
    await page.run(60_000);
    expect(page.controller.getSnapshot().updateVersion).toBe("1.2.0");
    expect(installs).toEqual([]);
    await page.controller.getSnapshot().updateNow();
    expect(page.notes.at(-1)).toBe("Update ready, installs when you clock out");
    expect(installs).toEqual([]);
  });
});
