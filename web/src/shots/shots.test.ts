import { describe, expect, it } from "vitest";
import type { ScreenshotInfo } from "../bridge/types";
import { dayStart, pageFixture } from "../test-support/fixture";
import type { Page } from "../test-support/pageHarness";
import { callRpcWith } from "../test-support/rpc";
import { nextShotTime, SHOT_WINDOW_MS } from "./nextShotTime";
import { captureAndBegin, loadShotRetries, retryShots, uploadShot, type ShotTicket, type UploadContext } from "./upload";

const fx = pageFixture();
const W = SHOT_WINDOW_MS;

function randoms(...values: number[]) {
  return () => {
    const value = values.shift();
    if (value === undefined) throw new Error("no random value left");
    return value;
  };
}

describe("nextShotTime", () => {
  it.each([
    ["600 s into a window, 0.75", 5 * W + 600_000, [0.75], 5 * W + 900_000],
    ["at a window start with 0", 5 * W, [0, 0.5], 6 * W + 600_000],
    ["4.999 s before the candidate", 5 * W + 300_001, [0.25, 0.1], 6 * W + 120_000],
    ["exactly 5 s before the candidate", 5 * W + 295_000, [0.25], 5 * W + 300_000],
    ["3 s before the window's end", 6 * W - 3_000, [0.999, 0], 6 * W],
  ])("%s", (_label, t, values, expected) => {
    const result = nextShotTime(t, randoms(...values));
    expect(result).toBe(expected);
    expect(result).toBeGreaterThan(t);
  });
});

const shotBytes = new Uint8Array([82, 73, 70, 70, 1, 2, 3, 4, 87, 69, 66, 80]);

function shotScript(taken: string[], deleted: string[]) {
  return {
    captureScreenshot: (): ScreenshotInfo => {
      const path = `/shots/${Date.now()}-1.webp`;
      taken.push(path);
      return { path, size: shotBytes.length, taken_at: new Date(Date.now()).toISOString(), app: "Code", detail: null, kind: "code", activity_pct: 80 };
    },
    readFile: () => shotBytes,
    deleteFile: (path: string) => {
      deleted.push(path);
      return null;
    },
  };
}

async function uploads(page: Page): Promise<UploadContext> {
  const context = await page.controller.uploadContext();
  return { ...context!, rpc: (name, params) => callRpcWith(page.client, name, params) };
}

async function clockedIn(email: string, taken: string[], deleted: string[], random?: () => number) {
  const page = await fx.ready(email, { script: shotScript(taken, deleted), ...(random ? { random } : {}) });
  await page.controller.getSnapshot().agree();
  await page.controller.getSnapshot().clockIn();
  await page.settle();
  return page;
}

describe("upload", () => {
  it.each([
    [401, "retry"],
    [500, "retry"],
    [502, "retry"],
    [503, "retry"],
    [400, "drop"],
    [403, "drop"],
    [404, "drop"],
    [409, "drop"],
    [204, "retry"],
  ])("an upload-URL answer of %i is %s", async (status, outcome) => {
    const taken: string[] = [];
    const deleted: string[] = [];
    const page = await clockedIn(`u${status}@example.com`, taken, deleted);
    const context = await uploads(page);
    const ticket = await captureAndBegin(context);
    expect(ticket).toMatchObject({ path: taken[0], size: shotBytes.length, at: dayStart });
    await fx.backend.control("fault", { target: "upload-url", mode: "status", status, body: status === 204 ? undefined : { error: "x" }, times: 1 });
    expect(await uploadShot(context, ticket!)).toBe(outcome);
    expect(deleted).toEqual(outcome === "drop" ? taken : []);
    // Every attempt asks for a fresh address; the next one goes through.
    if (outcome === "retry") {
      expect(await uploadShot(context, ticket!)).toBe("done");
      const done = await fx.backend.control<{ id: string; size: number; done: boolean; bytes: string }[]>("uploads");
      expect(done).toEqual([{ id: ticket!.id, size: shotBytes.length, headers: { "content-type": "image/webp" }, done: true, bytes: Buffer.from(shotBytes).toString("base64") }]);
      expect(deleted).toEqual(taken);
      expect((await fx.backend.requests("upload-url")).length).toBe(2);
    }
  });

  it.each([
    ["a failed PUT", "upload", { mode: "status", status: 500 }, "retry", false],
    ["a cut PUT", "upload", { mode: "drop" }, "retry", false],
    ["a confirmation without connection", "tracker_screenshot_done", { mode: "outage" }, "retry", false],
    ["a confirmation refused with a code", "tracker_screenshot_done", { mode: "refuse", code: "not_found" }, "done", true],
  ])("%s is %s", async (_label, target, fault, outcome, fileDeleted) => {
    const taken: string[] = [];
    const deleted: string[] = [];
    const page = await clockedIn("put@example.com", taken, deleted);
    const context = await uploads(page);
    const ticket = (await captureAndBegin(context))!;
    await fx.backend.control("fault", { target, times: 1, ...fault });
    expect(await uploadShot(context, ticket)).toBe(outcome);
    expect(deleted).toEqual(fileDeleted ? taken : []);
  });

  it("without an access token the upload is a retry and nothing is asked", async () => {
    const page = await clockedIn("token@example.com", [], []);
    const context = { ...(await uploads(page)), token: () => null };
    expect(await uploadShot(context, { id: "x", path: "/shots/1-1.webp", size: 3, at: dayStart })).toBe("retry");
    expect(await fx.backend.requests("upload-url")).toEqual([]);
  });

  it("a refused begin deletes the file and gives no ticket; a failed capture asks nothing", async () => {
    const taken: string[] = [];
    const deleted: string[] = [];
    const page = await clockedIn("begin@example.com", taken, deleted);
    const context = await uploads(page);
    await fx.backend.control("fault", { target: "tracker_screenshot_begin", mode: "refuse", code: "plan_required", times: 1 });
    expect(await captureAndBegin(context)).toBeNull();
    expect(deleted).toEqual(taken);
    page.native.script.captureScreenshot = () => Promise.reject(new Error("no_screen"));
    const begins = (await fx.backend.requests("tracker_screenshot_begin")).length;
    expect(await captureAndBegin(context)).toBeNull();
    expect((await fx.backend.requests("tracker_screenshot_begin")).length).toBe(begins);
  });

  it("the retry pass keeps a ticket of exactly 24 hours and drops an older one with its file", async () => {
    const deleted: string[] = [];
    const page = await clockedIn("old@example.com", [], deleted);
    const context = { ...(await uploads(page)), token: () => null };
    const now = Date.now();
    const tickets: ShotTicket[] = [
      { id: "a", path: "/shots/a.webp", size: 1, at: now - 86_400_000 },
      { id: "b", path: "/shots/b.webp", size: 1, at: now - 86_400_001 },
      { id: "c", path: "/shots/c.webp", size: 1, at: now },
    ];
    expect((await retryShots(context, tickets)).map((ticket) => ticket.id)).toEqual(["a", "c"]);
    expect(deleted).toEqual(["/shots/b.webp"]);
  });

  it("an unreadable retry list loads as empty", () => {
    expect(loadShotRetries({ getItem: () => "{oops", setItem: () => {} })).toEqual([]);
    expect(loadShotRetries({ getItem: () => null, setItem: () => {} })).toEqual([]);
  });
});

describe("schedule", () => {
  it("one shot per window at the drawn moment; none while screenshots are off; taken at once when they return", async () => {
    const taken: string[] = [];
    // Clock-in draws 0.2505: 300.6 s into the window of the clock-in.
    const page = await clockedIn("sched@example.com", taken, [], () => 0.2505);
    expect(page.controller.inspect().nextShotAt).toBe(dayStart + 300_600);
    await page.run(300_000);
    expect(taken).toEqual([]);
    await page.run(1_000);
    expect(taken).toHaveLength(1);
    // 20 minutes on lands 300.6 s into the next window, less than 5 s ahead: the window after.
    expect(page.controller.inspect().nextShotAt).toBe(dayStart + 2 * W + 300_600);
    expect(await fx.backend.control<unknown[]>("uploads")).toHaveLength(1);

    await fx.backend.control("config", { company: "Northwind Studio", screenshots: false });
    await page.run(2 * W + 600_000 - 301_000);
    expect(taken).toHaveLength(1);
    expect(page.controller.inspect().nextShotAt).toBe(dayStart + 2 * W + 300_600);

    await fx.backend.control("config", { company: "Northwind Studio", screenshots: true });
    await page.run(300_000);
    expect(taken).toHaveLength(2);
    const second = Number(taken[1]!.split("/").pop()!.split("-")[0]);
    expect(second - dayStart).toBeGreaterThan(2 * W + 600_000);
  }, 60_000);

  it("a retry that fails waits in the list and is sent by a later tick; clocked out, the list waits", async () => {
    const taken: string[] = [];
    const page = await clockedIn("later@example.com", taken, [], () => 0.01);
    await fx.backend.control("fault", { target: "upload-url", mode: "outage", times: 1 });
    await page.run(13_000);
    expect(taken).toHaveLength(1);
    expect(page.controller.inspect().shotRetries).toHaveLength(1);
    expect(JSON.parse(fx.storage.map.get("tavelin-shots")!)).toHaveLength(1);
    await page.controller.getSnapshot().clockOut();
    await page.run(120_000);
    expect(page.controller.inspect().shotRetries).toHaveLength(1);
    await page.controller.getSnapshot().clockIn();
    await page.run(60_000);
    expect(page.controller.inspect().shotRetries).toEqual([]);
    expect(fx.storage.map.get("tavelin-shots")).toBe("[]");
    expect(await fx.backend.control<unknown[]>("uploads")).toHaveLength(1);
  });
});

