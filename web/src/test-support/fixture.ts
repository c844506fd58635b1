import { afterAll, afterEach, beforeAll, beforeEach, expect, vi } from "vitest";
import type { Membership } from "../backend";
import type { DevBackend } from "../test/devBackend";
import { startInProcessBackend } from "./inProcessBackend";
import { openPage, SharedStorage, signInAs, type Page, type PageOptions } from "./pageHarness";

export const dayStart = new Date("2026-03-02T09:00:00Z").getTime();

/** One development backend per file; fresh storage, secrets and fake time per test. */
export function pageFixture() {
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
    vi.useFakeTimers({ now: dayStart });
  });
  afterEach(() => {
    for (const page of pages) page.close();
    const unexpected = pages.flatMap((page) => page.native.unexpected);
    pages = [];
    vi.useRealTimers();
    expect(unexpected).toEqual([]);
  });

  return {
    get backend() {
      return backend;
    },
    get storage() {
      return storage;
    },
    get secrets() {
      return secrets;
    },
    open(options: Partial<PageOptions> = {}): Page {
      // Screenshots are refused unless a test scripts the capture.
      const script = { captureScreenshot: () => Promise.reject("tracking_off"), ...options.script };
      const page = openPage({ backend, storage, secrets, ...options, script });
      pages.push(page);
      return page;
    },
    signIn: (email: string) => signInAs(backend, secrets, email),
    async companyId(name: string): Promise<string> {
      const state = await backend.control<{ companies: { id: string; name: string }[] }>("state");
      return state.companies.find((company) => company.name === name)!.id;
    },
    /** Signs in, opens the page and waits until the day is shown. */
    async ready(email = "jane@example.com", options: Partial<PageOptions> = {}): Promise<Page> {
      // A returning worker: the last user is known, so the client's own
      // SIGNED_IN at start-up is the same user and starts no second load.
      storage.view().setItem("tavelin-user", await signInAs(backend, secrets, email));
      const page = this.open(options);
      page.controller.start();
      await page.settle();
      return page;
    },
    /** Waits (in real time) until the backend has received `count` calls of a target. */
    async arrived(target: string, count: number): Promise<void> {
      for (let i = 0; i < 500; i++) {
        // Each look is a real round trip; fake timers hold every timer of the process.
        if ((await backend.requests(target)).length >= count) return;
      }
      throw new Error(`${target} did not arrive ${count} times`);
    },
    membership(page: Page, name: string): Membership {
      return page.controller.getSnapshot().companies.find((company) => company.company_name === name)!;
    },
  };
}
