import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { DevBackend } from "../test/devBackend";
import { startInProcessBackend } from "../test-support/inProcessBackend";
import { openPage, SharedStorage, signInAs, type Page } from "../test-support/pageHarness";

let backend: DevBackend;
let storage: SharedStorage;
let secrets: Map<string, string>;
let pages: Page[] = [];

beforeAll(async () => {
  backend = await startInProcessBackend({ tokenLifetimeS: 604_800 });
});
afterAll(() => backend.stop());
beforeEach(async () => {
  await backend.control("reset", {});
  storage = new SharedStorage();
  secrets = new Map();
  vi.useFakeTimers({ now: new Date("2026-03-02T09:00:00Z") });
});
afterEach(() => {
  for (const page of pages) {
    expect(page.native.unexpected).toEqual([]);
    page.close();
  }
  pages = [];
  vi.useRealTimers();
});

function open(options: Partial<Parameters<typeof openPage>[0]> = {}): Page {
  const page = openPage({ backend, storage, secrets, ...options });
  pages.push(page);
  return page;
}

async function companyId(name: string): Promise<string> {
  const state = await backend.control<{ companies: { id: string; name: string }[] }>("state");
  return state.companies.find((company) => company.name === name)!.id;
}

describe("start-up", () => {
  it("without a stored session shows sign-in and settles the native session state", async () => {
    const page = open();
    page.controller.start();
    await page.settle();
    const state = page.controller.getSnapshot();
    expect(state.phase).toBe("signed-out");
    expect(state.failedRetries).toBe(0);
    expect(page.native.callsOf("setSessionState").at(-1)).toEqual([true, false]);
    expect(page.controller.inspect().resolved).toBe(true);
  });

  it("retries at 1, 2, 4 ... 60 s while the backend is out of reach, then opens the day", async () => {
    await signInAs(backend, secrets, "jane.doe@example.com");
    await backend.control("fault", { target: "tracker_companies", mode: "outage" });
    const page = open();
    const started = Date.now();
    page.controller.start();
    await page.settle();
    expect(page.controller.getSnapshot().phase).toBe("offline");
    expect(page.controller.getSnapshot().failedRetries).toBe(1);
    await page.run(300_000);
    const starts = page.rpcsOf("tracker_companies").map((entry) => Math.round((entry.at - started) / 1000));
    expect(starts).toEqual([0, 1, 3, 7, 15, 31, 63, 123, 183, 243]);
    expect(page.controller.getSnapshot().failedRetries).toBe(10);

    await backend.control("faults/clear", {});
    await page.run(60_000);
    const state = page.controller.getSnapshot();
    expect(state.phase).toBe("ready");
    expect(state.failedRetries).toBe(0);
    expect(state.email).toBe("jane.doe@example.com");
    expect(state.worker.firstName).toBe("Jane");
    expect(state.worker.initials).toBe("JA");
    expect(state.company?.company_name).toBe("Northwind Studio");
    expect(page.controller.inspect().startupRunning).toBe(false);
    // No more attempts once one succeeded.
    const count = page.rpcsOf("tracker_companies").length;
    await page.run(180_000, 60_000);
    expect(page.rpcsOf("tracker_companies").length).toBe(count);
  });

  it.each([
    ["answers it as the session read's error", () => Promise.resolve({ session: null, error: { message: "corrupt_secret" } })],
    ["throws it", () => Promise.reject("corrupt_secret")],
  ])("a corrupt stored session signs out without a note when the read %s", async (_label, getSession) => {
    const page = open({ auth: (real) => ({ ...real, getSession }) });
    page.controller.start();
    await page.settle();
    const state = page.controller.getSnapshot();
    expect(state.phase).toBe("signed-out");
    expect(state.loginNote).toBeNull();
    expect(page.native.callsOf("secretDelete")).toContainEqual(["sb-127-auth-token"]);
    expect(page.native.callsOf("setSessionState").at(-1)).toEqual([true, false]);
    expect(page.controller.inspect().startupRunning).toBe(false);
  });

  it("a client error reading the session counts as no session; 429 counts as offline", async () => {
    const page = open({ auth: (real) => ({ ...real, getSession: async () => ({ session: null, error: { message: "Bad", status: 403 } }) }) });
    page.controller.start();
    await page.settle();
    expect(page.controller.getSnapshot().phase).toBe("signed-out");
    const busy = open({ auth: (real) => ({ ...real, getSession: async () => ({ session: null, error: { message: "Slow down", status: 429 } }) }) });
    busy.controller.start();
    await busy.settle();
    expect(busy.controller.getSnapshot().phase).toBe("offline");
    expect(busy.controller.getSnapshot().failedRetries).toBe(1);
  });
});

describe("users and the queue", () => {
  const queued = {
    changes: [{ at: "2026-03-02T08:00:00.000Z", status: "working", app: "Code" }],
    samples: [{ bucket_start: "2026-03-02T08:00:00.000Z", pct: 40 }],
  };

  it.each([
    ["another user", "someone-else", 0, null],
    ["the same user", "same", 2, 1_700_000_000_000],
  ])("a stored session of %s", async (_label, stored, pending, clockOut) => {
    const userId = await signInAs(backend, secrets, "ann@example.com");
    const before = storage.view();
    before.setItem("tavelin-user", stored === "same" ? userId : stored);
    const first = open();
    first.queue.addObservations(queued);
    first.queue.markClockOut(1_700_000_000_000);
    first.close();
    pages = [];

    // The pending clock-out would otherwise be sent at the first tick; hold the
    // backend's companies so that only the start-up's decision is seen.
    const page = open();
    expect(page.queue.pending()).toBe(2);
    page.controller.start();
    await page.settle();
    expect(page.queue.pending()).toBe(pending);
    expect(page.queue.pendingClockOut()).toBe(clockOut);
    expect(page.storage.getItem("tavelin-user")).toBe(userId);
    expect(page.controller.getSnapshot().pendingOut).toBe(clockOut !== null);
  });
});

describe("companies", () => {
  it("opens the only company even when another is remembered", async () => {
    await signInAs(backend, secrets, "solo@example.com");
    storage.view().setItem("tavelin-company", "somewhere-else");
    const page = open();
    page.controller.start();
    await page.settle();
    const state = page.controller.getSnapshot();
    expect(state.phase).toBe("ready");
    expect(state.company?.company_name).toBe("Northwind Studio");
    expect(page.storage.getItem("tavelin-company")).toBe(await companyId("Northwind Studio"));
  });

  it.each([
    ["remembered", "Harbor Works", "ready"],
    ["not remembered", null, "pick"],
  ])("of two companies, one %s", async (_label, remembered, phase) => {
    await backend.control("invite", { email: "two@example.com", company: "Harbor Works" });
    await signInAs(backend, secrets, "two@example.com");
    if (remembered) storage.view().setItem("tavelin-company", await companyId(remembered));
    const page = open();
    page.controller.start();
    await page.settle();
    const state = page.controller.getSnapshot();
    expect(state.phase).toBe(phase);
    expect(state.companies).toHaveLength(2);
    expect(state.company?.company_name ?? null).toBe(remembered);
    if (phase === "pick") expect(page.native.callsOf("setSessionState").at(-1)).toEqual([false, false]);
  });

  it("with no company shows the invite form and joining opens the company", async () => {
    await backend.control("settings", { autoInvite: false });
    await signInAs(backend, secrets, "new@example.com");
    const page = open();
    page.controller.start();
    await page.settle();
    expect(page.controller.getSnapshot().phase).toBe("no-company");
    expect(await page.controller.getSnapshot().joinCompany("nope")).toBe("That invite code doesn't work.");
    expect(page.rpcsOf("join_company").at(-1)?.params).toEqual({ p_code: "nope" });
    expect(await page.controller.getSnapshot().joinCompany("  HARBOR \n")).toBeNull();
    expect(page.controller.getSnapshot().phase).toBe("ready");
    expect(page.controller.getSnapshot().company?.company_name).toBe("Harbor Works");
  });
});
