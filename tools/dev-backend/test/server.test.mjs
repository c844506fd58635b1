import { after, before, beforeEach, describe, it } from "node:test";
import assert from "node:assert/strict";
import { createDevBackend, defaultPublishableKey } from "../server.mjs";

let backend;
let base;

before(async () => {
  backend = createDevBackend({ quiet: true });
  base = await backend.listen(0);
});
after(() => backend.close());
beforeEach(() => backend.reset());

const api = { apikey: defaultPublishableKey, "content-type": "application/json" };

async function post(path, body, headers = {}) {
  const response = await fetch(base + path, { method: "POST", headers: { ...api, ...headers }, body: JSON.stringify(body) });
  const text = await response.text();
  let parsed = null;
  try {
    parsed = text ? JSON.parse(text) : null;
  } catch {
    parsed = text;
  }
  return { status: response.status, headers: response.headers, body: parsed };
}

async function signIn(email) {
  await post("/auth/v1/otp", { email });
  const code = backend.state.auth.lastCode(email);
  const { body } = await post("/auth/v1/verify", { email, token: code, type: "email" });
  return { authorization: `Bearer ${body.access_token}` };
}

const rpc = (name, params, auth) => post(`/rest/v1/rpc/${name}`, params, auth);

async function clockedIn(email = "ada@example.com") {
  const auth = await signIn(email);
  await rpc("accept_invites", {}, auth);
  const [{ company_id: company }] = (await rpc("tracker_companies", {}, auth)).body;
  const config = (await rpc("tracker_config", { p_company: company }, auth)).body;
  await rpc("tracker_consent", { p_company: company, p_key: config.consent_key }, auth);
  const clockIn = { p_company: company, p_photo_result: null, p_photo_key: null, p_timezone: "Europe/Berlin", p_os: "windows", p_version: "0.1.0" };
  assert.equal((await rpc("tracker_clock_in", clockIn, auth)).status, 200);
  return { auth, company };
}

describe("cross-origin requests", () => {
  it("answers the preflight of the app's own scheme", async () => {
    const response = await fetch(`${base}/rest/v1/rpc/tracker_today`, {
      method: "OPTIONS",
      headers: { origin: "tavelin://localhost", "access-control-request-method": "POST", "access-control-request-headers": "authorization,apikey,content-type,x-client-info" },
    });
    assert.equal(response.status, 204);
    assert.equal(response.headers.get("access-control-allow-origin"), "tavelin://localhost");
    assert.match(response.headers.get("access-control-allow-headers"), /x-client-info/);
    assert.match(response.headers.get("access-control-allow-methods"), /PUT/);
  });
  it("marks replies for the requesting origin", async () => {
    const response = await fetch(`${base}/auth/v1/otp`, { method: "POST", headers: { ...api, origin: "http://127.0.0.1:5173" }, body: "{}" });
    assert.equal(response.headers.get("access-control-allow-origin"), "http://127.0.0.1:5173");
  });
});

describe("requests without the right key or token", () => {
  it("refuses an unknown API key", async () => {
    assert.equal((await post("/rest/v1/rpc/tracker_companies", {}, { apikey: "wrong" })).status, 401);
  });
  it("answers not_authenticated without a user, and a forged token as expired or invalid", async () => {
    assert.equal((await rpc("tracker_companies", {})).body.message, "not_authenticated");
    const forged = await rpc("tracker_companies", {}, { authorization: "Bearer a.b.c" });
    assert.equal(forged.status, 401);
    assert.equal(forged.body.message, "invalid JWT");
  });
  it("uses a code once", async () => {
    await post("/auth/v1/otp", { email: "x@example.com" });
    const code = backend.state.auth.lastCode("x@example.com");
    assert.equal((await post("/auth/v1/verify", { email: "x@example.com", token: code, type: "email" })).status, 200);
    assert.equal((await post("/auth/v1/verify", { email: "x@example.com", token: code, type: "email" })).status, 403);
  });
});

describe("the day", () => {
  it("turns reports into segments and clocks out with the worked time", async () => {
    const { auth, company } = await clockedIn();
    const t = Date.now();
    const at = (s) => new Date(t + s * 1000).toISOString();
    const report = await rpc("tracker_report", { p_company: company, p_batch: { changes: [{ seq: 1, at: at(1), status: "working" }, { seq: 2, at: at(2), status: "idle" }], samples: [] } }, auth);
    assert.deepEqual(report.body, { reopened: false });
    const again = await rpc("tracker_report", { p_company: company, p_batch: { changes: [{ seq: 2, at: at(2), status: "idle" }], samples: [] } }, auth);
    assert.equal(again.status, 200);
    const day = (await rpc("tracker_today", { p_company: company }, auth)).body;
    assert.deepEqual(day.segments.map((s) => s.status), ["working", "idle"]);
    const out = await rpc("tracker_clock_out", { p_company: company, p_ended_at: at(3) }, auth);
    // The day runs from the clock-in, a moment before t, to t + 3 s.
    assert.ok(out.body.worked_ms >= 3000 && out.body.worked_ms < 4000, String(out.body.worked_ms));
    assert.equal((await rpc("tracker_today", { p_company: company }, auth)).body.ended_at, at(3));
  });

  it("reopens a day the backend ended when work resumes", async () => {
    const { auth, company } = await clockedIn();
    backend.state.world.autoClockOut(backend.state.world.users.get("ada@example.com").id, company);
    const empty = await rpc("tracker_report", { p_company: company, p_batch: { changes: [], samples: [] } }, auth);
    assert.equal(empty.body.message, "not_clocked_in");
    const later = new Date(Date.now() + 5000).toISOString();
    const resumed = await rpc("tracker_report", { p_company: company, p_batch: { changes: [{ seq: 9, at: later, status: "working" }], samples: [] } }, auth);
    assert.deepEqual(resumed.body, { reopened: true });
  });

  it("refuses a second company while clocked in, and a removed member", async () => {
    const { auth, company } = await clockedIn();
    await rpc("join_company", { p_code: "HARBOR" }, auth);
    const harbor = (await rpc("tracker_companies", {}, auth)).body.find((m) => m.company_name === "Harbor Works").company_id;
    const config = (await rpc("tracker_config", { p_company: harbor }, auth)).body;
    await rpc("tracker_consent", { p_company: harbor, p_key: config.consent_key }, auth);
    const clockIn = { p_company: harbor, p_photo_result: null, p_photo_key: null, p_timezone: "UTC", p_os: "windows", p_version: "0.1.0" };
    assert.equal((await rpc("tracker_clock_in", clockIn, auth)).body.message, "clocked_in_elsewhere");
    backend.state.world.setMemberRemoved(backend.state.world.users.get("ada@example.com").id, company, true);
    assert.equal((await rpc("tracker_today", { p_company: company }, auth)).body.message, "member_removed");
  });

  it("answers a parameter set it does not know as not found", async () => {
    const auth = await signIn("ada@example.com");
    const reply = await rpc("tracker_clock_out", { p_company: "x" }, auth);
    assert.equal(reply.status, 404);
    assert.equal(reply.body.code, "PGRST202");
  });
});

describe("screenshots", () => {
  it("issues an upload address and keeps the bytes put there", async () => {
    const { auth, company } = await clockedIn();
    const begin = await rpc("tracker_screenshot_begin", { p_company: company, p_taken_at: new Date().toISOString(), p_app: null, p_detail: null, p_kind: null, p_activity_pct: null }, auth);
    const id = begin.body.id;
    const bytes = Buffer.from("RIFF\x00\x00\x00\x00WEBPVP8 ", "latin1");
    const denied = await post("/api/tracker/upload-url", { kind: "screenshot", id, size: bytes.length });
    assert.equal(denied.status, 401);
    const issued = await post("/api/tracker/upload-url", { kind: "screenshot", id, size: bytes.length }, auth);
    assert.equal(issued.status, 200);
    const wrongSize = await fetch(issued.body.url, { method: "PUT", headers: issued.body.headers, body: bytes.subarray(1) });
    assert.equal(wrongSize.status, 400);
    const put = await fetch(issued.body.url, { method: "PUT", headers: issued.body.headers, body: bytes });
    assert.equal(put.status, 200);
    const reused = await fetch(issued.body.url, { method: "PUT", headers: issued.body.headers, body: bytes });
    assert.equal(reused.status, 403);
    assert.equal((await rpc("tracker_screenshot_done", { p_id: id }, auth)).status, 200);
    const uploads = await (await fetch(`${base}/__control/uploads`)).json();
    assert.equal(uploads.length, 1);
    assert.deepEqual(Buffer.from(uploads[0].bytes, "base64"), bytes);
    assert.equal(uploads[0].done, true);
  });
});

describe("control", () => {
  it("injects refusals, outages, drops and delays for a number of calls", async () => {
    const auth = await signIn("ada@example.com");
    await post("/__control/fault", [
      { target: "tracker_companies", mode: "refuse", code: "member_removed", times: 1 },
      { target: "tracker_companies", mode: "outage", times: 1 },
      { target: "tracker_companies", mode: "delay", ms: 200, times: 1 },
    ]);
    assert.equal((await rpc("tracker_companies", {}, auth)).body.message, "member_removed");
    assert.equal((await rpc("tracker_companies", {}, auth)).status, 503);
    const start = Date.now();
    assert.equal((await rpc("tracker_companies", {}, auth)).status, 200);
    assert.ok(Date.now() - start >= 180);
    await post("/__control/fault", { target: "tracker_companies", mode: "drop", times: 1 });
    await assert.rejects(rpc("tracker_companies", {}, auth));
    const seen = await (await fetch(`${base}/__control/requests?target=tracker_companies`)).json();
    assert.equal(seen.length, 4);
    assert.equal(seen[0].user, "ada@example.com");
  });
});
