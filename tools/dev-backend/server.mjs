#!/usr/bin/env node
// The local development backend: e-mail code sign-in, the tracker's remote
// procedures, the upload-URL endpoint with its PUT target, and a control
// endpoint (/__control/...) through which tests inject refusals, delays and
// outages and read what arrived. All state is in memory.
//
//   node tools/dev-backend/server.mjs [--port 54321] [--host 127.0.0.1]
//        [--key sb_publishable_...] [--code 123456] [--token-lifetime 3600]
//        [--no-auto-invite] [--quiet]
import { createServer } from "node:http";
import { randomBytes } from "node:crypto";
import { pathToFileURL } from "node:url";
import { Auth, userRecord } from "./lib/auth.mjs";
import { Refusal, UnknownSignature, World } from "./lib/state.mjs";

export const defaultPublishableKey = "sb_publishable_tavelin_dev_backend_key_0000000";
const maxJsonBytes = 1 << 20;
const maxUploadBytes = 64 << 20;

class HttpError extends Error {
  constructor(status, body) {
    super(typeof body === "string" ? body : JSON.stringify(body));
    this.status = status;
    this.body = body;
  }
}

function readBody(request, limit) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    request.on("data", (chunk) => {
      size += chunk.length;
      if (size > limit) {
        reject(new HttpError(413, { message: "request body too large" }));
        request.destroy();
        return;
      }
      chunks.push(chunk);
    });
    request.on("end", () => resolve(Buffer.concat(chunks)));
    request.on("error", reject);
  });
}

async function readJson(request) {
  const raw = await readBody(request, maxJsonBytes);
  if (raw.length === 0) return {};
  try {
    return JSON.parse(raw.toString("utf8"));
  } catch {
    throw new HttpError(400, { code: "PGRST102", message: "Empty or invalid json", details: null, hint: null });
  }
}

function corsHeaders(request) {
  const origin = request.headers.origin;
  return {
    "access-control-allow-origin": origin ?? "*",
    "access-control-allow-methods": "GET, POST, PUT, PATCH, DELETE, OPTIONS",
    "access-control-allow-headers":
      request.headers["access-control-request-headers"] ??
      "authorization, apikey, content-type, x-client-info, x-supabase-api-version, prefer, accept-profile, content-profile",
    "access-control-expose-headers": "content-range, x-supabase-api-version",
    "access-control-max-age": "600",
    ...(origin ? { vary: "Origin" } : {}),
  };
}

function send(request, response, status, body, headers = {}) {
  if (response.headersSent || response.destroyed) return;
  const base = { ...corsHeaders(request), ...headers };
  if (body === undefined || status === 204) {
    response.writeHead(status, base);
    response.end();
  } else if (typeof body === "string") {
    response.writeHead(status, { "content-type": "text/plain; charset=utf-8", ...base });
    response.end(body);
  } else {
    response.writeHead(status, { "content-type": "application/json; charset=utf-8", ...base });
    response.end(JSON.stringify(body));
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Injected faults by target (a procedure name, "otp", "verify", "token",
 * "logout", "user", "upload-url" or "upload"). Each has a mode: "refuse"
 * (the given code), "status" (any status and body), "outage" (503),
 * "drop" (the connection is cut) or "delay" (then the request goes on).
 */
class Faults {
  constructor() {
    this.list = [];
  }

  add(fault) {
    const modes = ["refuse", "status", "outage", "drop", "delay"];
    if (!fault || typeof fault.target !== "string" || !modes.includes(fault.mode)) {
      throw new HttpError(400, { message: `a fault needs a target and a mode of ${modes.join(", ")}` });
    }
    this.list.push({ times: Infinity, ...fault, times: fault.times ?? Infinity });
  }

  clear(target) {
    this.list = target ? this.list.filter((f) => f.target !== target) : [];
  }

  /** Applies the first fault for the target; true when the request was answered or cut. */
  async apply(target, request, response, refusalBody) {
    const fault = this.list.find((f) => f.target === target && f.times > 0);
    if (!fault) return false;
    fault.times -= 1;
    switch (fault.mode) {
      case "delay":
        await sleep(fault.ms ?? 1000);
        return false;
      case "drop":
        request.socket.destroy();
        return true;
      case "outage":
        send(request, response, 503, "Service Unavailable");
        return true;
      case "status":
        send(request, response, fault.status ?? 500, fault.body ?? "Internal Server Error");
        return true;
      case "refuse":
        send(request, response, fault.status ?? 400, refusalBody(fault.code ?? "refused"));
        return true;
    }
    return false;
  }
}

export function createDevBackend(options = {}) {
  const log = options.quiet ? () => {} : (line) => console.log(`dev-backend: ${line}`);
  const publishableKey = options.key ?? defaultPublishableKey;
  const state = { world: null, auth: null, faults: new Faults(), requests: [], uploads: new Map() };

  function reset(settings = {}) {
    state.world = new World({ autoInvite: settings.autoInvite ?? options.autoInvite ?? true });
    state.auth = new Auth(state.world, {
      tokenLifetimeS: settings.tokenLifetimeS ?? options.tokenLifetimeS ?? 3600,
      fixedCode: settings.code ?? options.code ?? null,
      log,
    });
    state.faults.clear();
    state.requests = [];
    state.uploads = new Map();
  }
  reset();

  function record(target, entry) {
    state.requests.push({ target, at: new Date().toISOString(), ...entry });
    if (state.requests.length > 10_000) state.requests.splice(0, state.requests.length - 10_000);
  }

  function checkApiKey(request) {
    const given = request.headers.apikey ?? new URL(request.url, "http://x").searchParams.get("apikey");
    if (given !== publishableKey) {
      throw new HttpError(401, { message: "Invalid API key", hint: "Double check your Supabase `anon` or `service_role` API key." });
    }
  }

  const authError = (status, code, msg) => new HttpError(status, { code: status, error_code: code, msg });

  async function handleAuth(route, request, response, url) {
    checkApiKey(request);
    const target = route === "token" ? "token" : route;
    if (await state.faults.apply(target, request, response, (code) => ({ code: 400, error_code: code, msg: code }))) return;
    if (route === "otp" && request.method === "POST") {
      const body = await readJson(request);
      if (typeof body.email !== "string" || !/^[^@\s]+@[^@\s]+$/.test(body.email.trim())) {
        throw authError(400, "validation_failed", "Unable to validate email address: invalid format");
      }
      state.auth.requestCode(body.email);
      record("otp", { params: { email: body.email } });
      return send(request, response, 200, {});
    }
    if (route === "verify" && request.method === "POST") {
      const body = await readJson(request);
      record("verify", { params: { email: body.email, type: body.type } });
      const session = body.type === "email" ? state.auth.verify(body.email, body.token) : null;
      if (!session) throw authError(403, "otp_expired", "Token has expired or is invalid");
      return send(request, response, 200, session);
    }
    if (route === "token" && request.method === "POST") {
      const grant = url.searchParams.get("grant_type");
      const body = await readJson(request);
      record("token", { params: { grant_type: grant } });
      if (grant !== "refresh_token") throw authError(400, "validation_failed", "unsupported_grant_type");
      const session = state.auth.refresh(body.refresh_token);
      if (!session) throw authError(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
      return send(request, response, 200, session);
    }
    const who = state.auth.bearer(request.headers.authorization, publishableKey);
    if (route === "logout" && request.method === "POST") {
      record("logout", { params: { scope: url.searchParams.get("scope") } });
      if (who.claims) state.auth.signOut(who.claims.session_id);
      return send(request, response, 204);
    }
    if (route === "user" && request.method === "GET") {
      if (!who.user) throw authError(403, "bad_jwt", who.error ?? "invalid claim: missing sub claim");
      return send(request, response, 200, userRecord(who.user));
    }
    throw new HttpError(404, { message: "Not Found" });
  }

  async function handleRpc(name, request, response) {
    if (request.method !== "POST") throw new HttpError(405, { message: "method not allowed" });
    checkApiKey(request);
    const params = await readJson(request);
    const who = state.auth.bearer(request.headers.authorization, publishableKey);
    record(name, { params, user: who.user?.email ?? null });
    const refusal = (code) => ({ code: "P0001", details: null, hint: null, message: code });
    if (await state.faults.apply(name, request, response, refusal)) return;
    if (who.error) throw new HttpError(401, { code: "PGRST301", details: null, hint: null, message: who.error });
    try {
      const result = state.world.call(name, params, who.user ?? null);
      return send(request, response, 200, result ?? null);
    } catch (error) {
      if (error instanceof Refusal) return send(request, response, 400, refusal(error.code));
      if (error instanceof UnknownSignature) {
        return send(request, response, 404, { code: "PGRST202", details: null, hint: null, message: error.message });
      }
      throw error;
    }
  }

  async function handleUploadUrl(request, response) {
    if (request.method !== "POST") throw new HttpError(405, { error: "method not allowed" });
    const body = await readJson(request);
    record("upload-url", { params: body, authorization: Boolean(request.headers.authorization) });
    if (await state.faults.apply("upload-url", request, response, (code) => ({ error: code }))) return;
    if (!/^application\/json\b/i.test(request.headers["content-type"] ?? "")) {
      throw new HttpError(415, { error: "content-type must be application/json" });
    }
    const who = state.auth.bearer(request.headers.authorization, publishableKey);
    if (!who.user) throw new HttpError(401, { error: "unauthorized" });
    const shot = state.world.shots.get(body.id);
    if (body.kind !== "screenshot") throw new HttpError(400, { error: "unknown kind" });
    if (!Number.isSafeInteger(body.size) || body.size <= 0 || body.size > maxUploadBytes) {
      throw new HttpError(400, { error: "bad size" });
    }
    if (!shot || shot.user_id !== who.user.id) throw new HttpError(404, { error: "unknown screenshot" });
    const token = randomBytes(18).toString("base64url");
    const headers = { "content-type": "image/webp", "x-upload-token": token };
    state.uploads.set(token, { shot_id: shot.id, size: body.size, headers, expires: Date.now() + 600_000 });
    const origin = `http://${request.headers.host}`;
    return send(request, response, 200, { url: `${origin}/storage/v1/upload/sign/shots/${shot.id}.webp?token=${token}`, headers });
  }

  async function handleUpload(request, response, url) {
    if (request.method !== "PUT") throw new HttpError(405, { error: "method not allowed" });
    const token = url.searchParams.get("token");
    const bytes = await readBody(request, maxUploadBytes);
    record("upload", { params: { token, size: bytes.length } });
    if (await state.faults.apply("upload", request, response, (code) => ({ error: code }))) return;
    const ticket = state.uploads.get(token);
    if (!ticket || ticket.expires < Date.now()) throw new HttpError(403, { error: "upload address expired or unknown" });
    for (const [name, value] of Object.entries(ticket.headers)) {
      if (request.headers[name] !== value) throw new HttpError(400, { error: `header ${name} must be ${value}` });
    }
    if (bytes.length !== ticket.size) throw new HttpError(400, { error: `expected ${ticket.size} bytes, got ${bytes.length}` });
    state.uploads.delete(token);
    const shot = state.world.shots.get(ticket.shot_id);
    shot.upload = { bytes, size: bytes.length, headers: { "content-type": request.headers["content-type"] }, at: new Date().toISOString() };
    return send(request, response, 200, { Key: `shots/${shot.id}.webp` });
  }

  function snapshot() {
    const world = state.world;
    return {
      users: [...world.users.values()],
      companies: [...world.companies.values()],
      invites: world.invites,
      members: world.members,
      consents: Object.fromEntries(world.consents),
      days: Object.fromEntries([...world.days].map(([key, list]) => [key, list])),
      reports: world.reports,
      shots: [...world.shots.values()].map(({ upload, ...shot }) => ({ ...shot, uploaded: upload !== null, size: upload?.size ?? null })),
    };
  }

  function userByEmail(email) {
    const user = state.world.users.get(String(email ?? "").trim().toLowerCase());
    if (!user) throw new HttpError(404, { error: `no user ${email}` });
    return user;
  }

  function companyOf(name) {
    const company = state.world.companyByName(name);
    if (!company) throw new HttpError(404, { error: `no company ${name}` });
    return company;
  }

  async function handleControl(route, request, response, url) {
    const body = request.method === "GET" ? {} : await readJson(request);
    const ok = (value = { ok: true }) => send(request, response, 200, value);
    switch (`${request.method} ${route}`) {
      case "GET health":
        return ok({ ok: true, key: publishableKey });
      case "POST reset":
        reset(body);
        return ok();
      case "GET otp":
        return ok({ code: state.auth.lastCode(url.searchParams.get("email") ?? "") });
      case "POST fault":
        for (const fault of Array.isArray(body) ? body : [body]) state.faults.add(fault);
        return ok();
      case "POST faults/clear":
        state.faults.clear(body.target);
        return ok();
      case "GET requests": {
        const target = url.searchParams.get("target");
        return ok(target ? state.requests.filter((r) => r.target === target) : state.requests);
      }
      case "POST requests/clear":
        state.requests = [];
        return ok();
      case "GET uploads":
        return ok(
          [...state.world.shots.values()]
            .filter((shot) => shot.upload)
            .map((shot) => ({ id: shot.id, size: shot.upload.size, headers: shot.upload.headers, done: shot.done, bytes: shot.upload.bytes.toString("base64") })),
        );
      case "GET state":
        return ok(snapshot());
      case "POST settings":
        if (body.tokenLifetimeS !== undefined) state.auth.tokenLifetimeS = body.tokenLifetimeS;
        if (body.code !== undefined) state.auth.fixedCode = body.code;
        if (body.autoInvite !== undefined) state.world.autoInvite = body.autoInvite;
        return ok();
      case "POST company": {
        const company = state.world.addCompany(body);
        return ok({ id: company.id });
      }
      case "POST config": {
        const company = companyOf(body.company);
        const { company: _name, ...changes } = body;
        Object.assign(company.config, changes);
        return ok(company.config);
      }
      case "POST invite":
        state.world.invite(body.email, companyOf(body.company).id);
        return ok();
      case "POST member": {
        const member = state.world.setMemberRemoved(userByEmail(body.email).id, companyOf(body.company).id, body.removed !== false);
        if (!member) throw new HttpError(404, { error: "not a member" });
        return ok();
      }
      case "POST user":
        if (body.verified !== undefined) userByEmail(body.email).verified = body.verified;
        return ok();
      case "POST auto-out":
        return ok({ ended: state.world.autoClockOut(userByEmail(body.email).id, companyOf(body.company).id) });
      default:
        throw new HttpError(404, { error: `unknown control ${request.method} ${route}` });
    }
  }

  async function route(request, response) {
    const url = new URL(request.url, "http://localhost");
    const path = url.pathname;
    if (request.method === "OPTIONS") return send(request, response, 204);
    let match;
    if ((match = /^\/auth\/v1\/(otp|verify|token|logout|user)$/.exec(path))) return handleAuth(match[1], request, response, url);
    if ((match = /^\/rest\/v1\/rpc\/([a-z_]+)$/.exec(path))) return handleRpc(match[1], request, response);
    if (path === "/api/tracker/upload-url") return handleUploadUrl(request, response);
    if (path.startsWith("/storage/v1/upload/sign/")) return handleUpload(request, response, url);
    if ((match = /^\/__control\/(.+)$/.exec(path))) return handleControl(match[1], request, response, url);
    if (path === "/" && request.method === "GET") return send(request, response, 200, "Tavelin development backend\n");
    throw new HttpError(404, { message: "Not Found" });
  }

  const server = createServer((request, response) => {
    route(request, response).catch((error) => {
      if (error instanceof HttpError) return send(request, response, error.status, error.body);
      log(`internal error: ${error?.stack ?? error}`);
      send(request, response, 500, { message: "Internal Server Error" });
    });
  });

  return {
    server,
    state,
    reset,
    listen(port = 54321, host = "127.0.0.1") {
      return new Promise((resolve, reject) => {
        server.once("error", reject);
        server.listen(port, host, () => {
          const address = server.address();
          resolve(`http://${host}:${address.port}`);
        });
      });
    },
    close() {
      server.closeAllConnections?.();
      return new Promise((resolve) => server.close(() => resolve()));
    },
  };
}

function parseArgs(argv) {
  const options = { port: 54321, host: "127.0.0.1" };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    const value = () => {
      const next = argv[++i];
      if (next === undefined) throw new Error(`${arg} needs a value`);
      return next;
    };
    if (arg === "--port") options.port = Number(value());
    else if (arg === "--host") options.host = value();
    else if (arg === "--key") options.key = value();
    else if (arg === "--code") options.code = value();
    else if (arg === "--token-lifetime") options.tokenLifetimeS = Number(value());
    else if (arg === "--no-auto-invite") options.autoInvite = false;
    else if (arg === "--quiet") options.quiet = true;
    else throw new Error(`unknown argument ${arg}`);
  }
  if (!Number.isInteger(options.port) || options.port < 0 || options.port > 65535) throw new Error("--port must be 0 to 65535");
  return options;
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? "").href) {
  let options;
  try {
    options = parseArgs(process.argv.slice(2));
  } catch (error) {
    console.error(`dev-backend: ${error.message}`);
    process.exit(2);
  }
  const backend = createDevBackend(options);
  backend.listen(options.port, options.host).then(
    (url) => {
      // The first line names the address; test harnesses read it.
      console.log(`dev-backend: listening on ${url}`);
    },
    (error) => {
      console.error(`dev-backend: cannot listen on ${options.host}:${options.port}: ${error.message}`);
      process.exit(1);
    },
  );
  for (const signal of ["SIGINT", "SIGTERM"]) process.on(signal, () => backend.close().then(() => process.exit(0)));
}
