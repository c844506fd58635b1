// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { ScreenshotInfo } from "../bridge/types";
import { startDevBackend, type DevBackend } from "../test/devBackend";
import { fakeBridge, secretHandlers, type FakeBridge } from "../test/fakeBridge";
import {
  acceptInvites,
  authStorageKey,
  backendClient,
  callRpc,
  errorCode,
  joinCompany,
  localTimeZone,
  resetBackendClientForTests,
  trackerClockIn,
  trackerClockOut,
  trackerCompanies,
  trackerConfig,
  trackerConsent,
  trackerReport,
  trackerScreenshotBegin,
  trackerScreenshotDone,
  trackerToday,
  type Membership,
} from "./index";

// Node 20 has no WebSocket; the realtime part of the client is never used.
class NoSocket {
  constructor() {
    throw new Error("no realtime in tests");
  }
}

let backend: DevBackend;
let secrets: Map<string, string>;
let fake: FakeBridge;

function useClient() {
  resetBackendClientForTests({
    backendUrl: backend.url,
    publishableKey: backend.key,
    bridge: async () => fake.bridge,
    realtimeTransport: NoSocket,
  });
  return backendClient();
}

async function signIn(email: string) {
  const client = useClient();
  const asked = await client.auth.signInWithOtp({ email });
  expect(asked.error).toBeNull();
  const verified = await client.auth.verifyOtp({ email, token: await backend.otp(email), type: "email" });
  expect(verified.error).toBeNull();
  return verified.data.user!;
}

beforeAll(async () => {
  backend = await startDevBackend();
});
afterAll(async () => {
  resetBackendClientForTests();
  await backend?.stop();
});
beforeEach(async () => {
  await backend.control("reset", {});
  secrets = new Map();
  fake = fakeBridge(secretHandlers(secrets));
});

describe("sign-in and session", () => {
  it("signs in with the e-mailed code and keeps the session through the bridge's secrets", async () => {
    const user = await signIn("Ada@Example.com");
    expect(user.email).toBe("ada@example.com");
    expect(user.id).toMatch(/^[0-9a-f-]{36}$/);
    const key = authStorageKey(backend.url);
    expect(key).toBe("sb-127-auth-token");
    const stored = JSON.parse(secrets.get(key)!);
    expect(stored.user.email).toBe("ada@example.com");
    expect(typeof stored.access_token).toBe("string");
    expect([...secrets.keys()].every((k) => k.startsWith(key))).toBe(true);
    expect(fake.calls.some((c) => c.command === "secret_set" && c.args.key === key)).toBe(true);
  });

  it("refuses a wrong code", async () => {
    const client = useClient();
    await client.auth.signInWithOtp({ email: "bob@example.com" });
    const code = await backend.otp("bob@example.com");
    const wrong = code === "000000" ? "111111" : "000000";
    const verified = await client.auth.verifyOtp({ email: "bob@example.com", token: wrong, type: "email" });
    expect(verified.error?.message).toBe("Token has expired or is invalid");
    expect(secrets.size).toBe(0);
  });

  it("refreshes the token and stores the new session", async () => {
    await signIn("ada@example.com");
    const key = authStorageKey(backend.url);
    const before = JSON.parse(secrets.get(key)!);
    const refreshed = await backendClient().auth.refreshSession();
    expect(refreshed.error).toBeNull();
    const after = JSON.parse(secrets.get(key)!);
    expect(after.refresh_token).not.toBe(before.refresh_token);
    expect(after.access_token).toBe(refreshed.data.session!.access_token);
    expect(await backend.requests("token")).toEqual([expect.objectContaining({ params: { grant_type: "refresh_token" } })]);
  });

  it("restores a stored session in a new client, as after a restart", async () => {
    const user = await signIn("ada@example.com");
    const client = useClient();
    const { data, error } = await client.auth.getSession();
    expect(error).toBeNull();
    expect(data.session?.user.id).toBe(user.id);
    expect((await callRpc("tracker_companies")).error).toBeNull();
  });

  it("passes a failing credential store on to the session read", async () => {
    await signIn("ada@example.com");
    const client = useClient();
    // Let the library's own start-up reads pass first; they swallow nothing.
    await client.auth.getSession();
    await new Promise((settle) => setTimeout(settle, 50));
    fake.handlers.secret_get = () => {
      throw "corrupt_secret";
    };
    const outcome = await client.auth.getSession().then(
      (reply) => reply.error,
      (thrown: unknown) => thrown,
    );
    const text = typeof outcome === "string" ? outcome : (outcome as { message?: string } | null)?.message;
    expect(text).toContain("corrupt_secret");
  });

  it("signs out on this device, removing the stored session", async () => {
    await signIn("ada@example.com");
    await backendClient().auth.signOut({ scope: "local" });
    expect(secrets.has(authStorageKey(backend.url))).toBe(false);
    expect((await backendClient().auth.getSession()).data.session).toBeNull();
    expect(errorCode((await trackerCompanies()).error)).toBe("not_authenticated");
  });
});

describe("the procedures as sent", () => {
  const shot: ScreenshotInfo = {
    path: "/shots/1700000000123-42.webp",
    size: 5,
    taken_at: "2023-11-14T22:13:20.123Z",
    app: "Code",
    detail: null,
    kind: "code",
    activity_pct: 73,
  };

  it("walks a worker's day", async () => {
    await signIn("ada@example.com");
    expect(await acceptInvites()).toEqual({ data: null, error: null });
    const companies = await trackerCompanies();
    expect(companies.error).toBeNull();
    const northwind = (companies.data as Membership[]).find((m) => m.company_name === "Northwind Studio")!;
    const company = northwind.company_id;
    expect(northwind.member_id).toBeTruthy();

    const [today, config] = await Promise.all([trackerToday(company), trackerConfig(company)]);
    expect(today).toEqual({ data: null, error: null });
    expect(config.data).toMatchObject({ consented: false, plan: "premium", company_name: "Northwind Studio" });

    expect(errorCode((await trackerClockIn(company)).error)).toBe("consent_required");
    expect(errorCode((await trackerConsent(company, "an-old-key")).error)).toBe("consent_mismatch");
    expect((await trackerConsent(company, config.data!.consent_key)).error).toBeNull();
    expect((await trackerClockIn(company)).error).toBeNull();

    const day = await trackerToday(company);
    expect(day.data).toMatchObject({ ended_at: null, segments: [{ status: "clockedin", end: null }] });

    const at = new Date(Date.now() + 1000).toISOString();
    const report = await trackerReport(company, {
      changes: [{ seq: 17, at, status: "idle", app: "Code" }],
      samples: [{ bucket_start: "2023-11-14T22:10:00.000Z", pct: 40 }],
    });
    expect(report).toEqual({ data: { reopened: false }, error: null });

    const begun = await trackerScreenshotBegin(company, shot);
    const id = (begun.data as { id: string }).id;
    expect(id).toBeTruthy();
    expect((await trackerScreenshotDone(id)).error).toBeNull();

    const out = await trackerClockOut(company, Date.now() + 2000);
    expect(out.error).toBeNull();
    expect(typeof (out.data as { worked_ms: number }).worked_ms).toBe("number");
    expect(errorCode((await trackerClockOut(company, Date.now())).error)).toBe("not_clocked_in");
    expect(errorCode((await trackerReport(company, { changes: [], samples: [] })).error)).toBe("not_clocked_in");

    const sent = async (name: string) => (await backend.requests(name)).map((r) => r.params);
    expect(await sent("accept_invites")).toEqual([{}]);
    expect(await sent("tracker_today")).toEqual([{ p_company: company }, { p_company: company }]);
    expect((await sent("tracker_clock_in"))[0]).toStrictEqual({
      p_company: company,
      p_photo_result: null,
      p_photo_key: null,
      p_timezone: localTimeZone(),
      p_os: "windows",
      p_version: "0.1.0",
    });
    expect(await sent("tracker_consent")).toEqual([
      { p_company: company, p_key: "an-old-key" },
      { p_company: company, p_key: config.data!.consent_key },
    ]);
    expect((await sent("tracker_report"))[0]).toStrictEqual({
      p_company: company,
      p_batch: {
        changes: [{ seq: 17, at, status: "idle", app: "Code" }],
        samples: [{ bucket_start: "2023-11-14T22:10:00.000Z", pct: 40 }],
      },
    });
    expect(await sent("tracker_screenshot_begin")).toStrictEqual([
      {
        p_company: company,
        p_taken_at: shot.taken_at,
        p_app: "Code",
        p_detail: null,
        p_kind: "code",
        p_activity_pct: 73,
      },
    ]);
    expect(await sent("tracker_screenshot_done")).toStrictEqual([{ p_id: id }]);
    expect((await sent("tracker_clock_out"))[0]!.p_ended_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  it("joins with the trimmed code and refuses an unknown one", async () => {
    await signIn("ada@example.com");
    expect((await joinCompany("  harbor\t")).error).toBeNull();
    expect(errorCode((await joinCompany("nope")).error)).toBe("invalid_code");
    expect((await backend.requests("join_company")).map((r) => r.params)).toEqual([{ p_code: "harbor" }, { p_code: "nope" }]);
    const names = ((await trackerCompanies()).data as Membership[]).map((m) => m.company_name);
    expect(names).toContain("Harbor Works");
  });
});

describe("refusal or offline", () => {
  beforeEach(async () => {
    await signIn("ada@example.com");
  });

  it.each([
    [{ mode: "refuse", code: "member_removed" }, "member_removed"],
    [{ mode: "outage" }, undefined],
    [{ mode: "drop" }, undefined],
    [{ mode: "status", status: 500, body: "upstream_failure" }, "upstream_failure"],
    [{ mode: "status", status: 502, body: "<html>Bad Gateway</html>" }, undefined],
  ])("a fault %j gives the code %j", async (fault, code) => {
    await backend.control("fault", { target: "tracker_companies", times: 1, ...fault });
    const reply = await trackerCompanies();
    expect(reply.error).not.toBeNull();
    expect(errorCode(reply.error)).toBe(code);
    expect((await trackerCompanies()).error).toBeNull();
  });

  it("waits out an injected delay", async () => {
    await backend.control("fault", { target: "tracker_today", mode: "delay", ms: 300, times: 1 });
    const start = Date.now();
    const companies = (await trackerCompanies()).data as Membership[];
    expect((await trackerToday(companies[0]?.company_id ?? "none")).error).not.toBeUndefined();
    expect(Date.now() - start).toBeGreaterThanOrEqual(250);
  });

  it("treats a parameter set the backend does not know as offline", async () => {
    const reply = await callRpc("tracker_today", { company: "x" });
    expect(reply.error?.message).toMatch(/Could not find the function/);
    expect(errorCode(reply.error)).toBeUndefined();
  });
});
