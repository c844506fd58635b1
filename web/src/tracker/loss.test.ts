// A worker's day of several hours with the backend dropping a third of the
// requests at random and the page restarted once in the middle: every change
// the native side produced must reach the backend exactly once by sequence
// number, and nothing may be left queued at the end.
import { describe, expect, it, vi } from "vitest";
import type { ChangeRecord, ActivitySample, ScreenshotInfo } from "../bridge/types";
import { dayStart, pageFixture } from "../test-support/fixture";
import type { Page } from "../test-support/pageHarness";

const fx = pageFixture();
// Taken before any test fakes the timers, which also hold Date, performance and hrtime.
const realClock = process.hrtime.bigint.bind(process.hrtime);

const HOURS = 4;
const RESTART_AT_MIN = 121;
const DROP_SHARE = 1 / 3;

/** A small seeded generator, so a failing day can be replayed. */
function mulberry32(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** The native side: it outlives page restarts and hands out what it saw once. */
class NativeDay {
  produced: ChangeRecord[] = [];
  private pending: ChangeRecord[] = [];
  private samples = new Map<string, number>();
  private count = 0;
  shots = 0;
  constructor(private readonly random: () => number) {}

  observeMinute(): void {
    const now = Date.now();
    const changes = Math.floor(this.random() * 5);
    for (let i = 0; i < changes; i++) {
      const status = ["working", "working", "idle", "meeting"][Math.floor(this.random() * 4)]!;
      const change: ChangeRecord = {
        at: new Date(now - 59_000 + i * 10_000).toISOString(),
        status,
        app: ["Code", "Figma", "Slack", "Chrome"][Math.floor(this.random() * 4)]!,
        detail: `obs-${++this.count}`,
        kind: "code",
        category: status === "meeting" ? "meeting" : "work",
      };
      this.pending.push(change);
      this.produced.push(change);
    }
    const bucket = new Date(Math.floor(now / 600_000) * 600_000).toISOString();
    this.samples.set(bucket, Math.floor(this.random() * 101));
  }

  take(): { changes: ChangeRecord[]; samples: ActivitySample[] } {
    const batch = {
      changes: this.pending,
      samples: [...this.samples].map(([bucket_start, pct]) => ({ bucket_start, pct })),
    };
    this.pending = [];
    // The open bucket stays counted natively; closed ones are handed out once.
    const open = new Date(Math.floor(Date.now() / 600_000) * 600_000).toISOString();
    this.samples = new Map([...this.samples].filter(([bucket]) => bucket === open));
    return batch;
  }

  capture(): ScreenshotInfo {
    this.shots += 1;
    return { path: `/shots/${Date.now()}-7.webp`, size: 4, taken_at: new Date(Date.now()).toISOString(), app: "Code", detail: null, kind: "code", activity_pct: 50 };
  }
}

interface Figures {
  attempted: number;
  droppedBeforeSending: number;
  droppedAfterAnswer: number;
}

function droppingFetch(random: () => number, figures: Figures, enabled: () => boolean): typeof fetch {
  return async (input, init) => {
    const url = String(input instanceof Request ? input.url : input);
    const faulty = enabled() && /\/rest\/v1\/rpc\/|\/api\/tracker\/|\/storage\/v1\//.test(url);
    if (!faulty) return fetch(input, init);
    figures.attempted += 1;
    const roll = random();
    if (roll < DROP_SHARE / 2) {
      figures.droppedBeforeSending += 1;
      throw new TypeError("fetch failed");
    }
    const response = await fetch(input, init);
    if (roll < DROP_SHARE) {
      // The backend did the work; only its answer is lost.
      figures.droppedAfterAnswer += 1;
      await response.arrayBuffer().catch(() => {});
      throw new TypeError("fetch failed");
    }
    return response;
  };
}

describe("a lossy day", () => {
  it.each([[20260302], [7], [4242]])("seeded %i delivers every observed change exactly once and leaves nothing queued", async (seed) => {
    const wallStart = realClock();
    const random = mulberry32(seed);
    const native = new NativeDay(mulberry32(seed + 1));
    const figures: Figures = { attempted: 0, droppedBeforeSending: 0, droppedAfterAnswer: 0 };
    let dropping = false;
    const script = {
      takeObservations: () => native.take(),
      captureScreenshot: () => native.capture(),
      readFile: () => new Uint8Array([1, 2, 3, 4]),
      deleteFile: () => null,
    };
    const pageOptions = { script, fetch: droppingFetch(random, figures, () => dropping) };

    let page: Page = await fx.ready("lossy@example.com", pageOptions);
    await page.controller.getSnapshot().agree();
    await page.controller.getSnapshot().clockIn();
    await page.settle();
    expect(page.controller.getSnapshot().live.clockedInAt).toBe(dayStart);
    dropping = true;

    let restarts = 0;
    for (let minute = 1; minute <= HOURS * 60; minute++) {
      native.observeMinute();
      if (minute === RESTART_AT_MIN) {
        // Kill the page right as its tick is out on the network.
        await vi.advanceTimersByTimeAsync(60_000);
        page.close();
        restarts += 1;
        page = fx.open(pageOptions);
        page.controller.start();
        await page.settle();
        continue;
      }
      await page.run(60_000, 5_000);
    }

    const clockOutAt = Date.now();
    await page.controller.getSnapshot().clockOut();
    await page.settle();
    let drainMinutes = 0;
    while ((page.queue.pendingClockOut() !== null || page.queue.pending() > 0) && drainMinutes < 60) {
      await page.run(60_000, 5_000);
      drainMinutes += 1;
    }
    dropping = false;

    const state = await fx.backend.control<{
      reports: { batch: { changes: { seq: number; detail?: string }[]; ended_at?: string } }[];
      days: Record<string, { ended_at: string | null }[]>;
      shots: { uploaded: boolean; done: boolean }[];
    }>("state");
    const deliveries = state.reports.flatMap((report) => report.batch.changes);
    const bySeq = new Map<number, Set<string>>();
    for (const change of deliveries) {
      if (!bySeq.has(change.seq)) bySeq.set(change.seq, new Set());
      bySeq.get(change.seq)!.add(change.detail!);
    }
    const seqsByDetail = new Map<string, Set<number>>();
    for (const [seq, details] of bySeq) {
      for (const detail of details) {
        if (!seqsByDetail.has(detail)) seqsByDetail.set(detail, new Set());
        seqsByDetail.get(detail)!.add(seq);
      }
    }

    const produced = native.produced.map((change) => change.detail!);
    const missing = produced.filter((detail) => !seqsByDetail.has(detail));
    const underTwoNumbers = produced.filter((detail) => (seqsByDetail.get(detail)?.size ?? 0) > 1);
    const sharedNumbers = [...bySeq.values()].filter((details) => details.size > 1);

    const report = {
      simulatedHours: HOURS,
      restarts,
      changesProduced: produced.length,
      distinctSequenceNumbers: bySeq.size,
      deliveries: deliveries.length,
      resentDuplicates: deliveries.length - bySeq.size,
      reportsAccepted: state.reports.length,
      requestsThroughFaultyNetwork: figures.attempted,
      droppedBeforeSending: figures.droppedBeforeSending,
      droppedAfterTheBackendAnswered: figures.droppedAfterAnswer,
      clockOutReports: state.reports.filter((r) => r.batch.ended_at === new Date(clockOutAt).toISOString()).length,
      minutesToSettleAfterClockOut: drainMinutes,
      screenshotsTaken: native.shots,
      screenshotsBegunAtBackend: state.shots.length,
      screenshotsUploaded: state.shots.filter((shot) => shot.uploaded && shot.done).length,
      screenshotsAwaitingRetry: page.controller.inspect().shotRetries.length,
      wallSeconds: Number((realClock() - wallStart) / 100_000_000n) / 10,
    };
    console.log(`loss test figures (seed ${seed}) ${JSON.stringify(report)}`);

    expect(missing).toEqual([]);
    expect(underTwoNumbers).toEqual([]);
    expect(sharedNumbers).toEqual([]);
    expect(bySeq.size).toBe(produced.length);
    expect(page.queue.pending()).toBe(0);
    expect(page.queue.pendingClockOut()).toBeNull();
    expect(page.controller.getSnapshot().pendingOut).toBe(false);
    expect(Object.values(state.days).flat().map((day) => day.ended_at)).toEqual([new Date(clockOutAt).toISOString()]);
    expect(figures.droppedBeforeSending + figures.droppedAfterAnswer).toBeGreaterThan(figures.attempted / 4);
  }, 300_000);
});
