// The in-memory world of the development backend: users, companies,
// memberships, consents, days, reports and screenshots, and the eleven
// procedures over them. Procedures refuse by throwing a Refusal whose code
// the server sends as the error message, as the hosted backend does.
import { newId } from "./tokens.mjs";

export class Refusal extends Error {
  constructor(code) {
    super(code);
    this.code = code;
  }
}

const refuse = (code) => {
  throw new Refusal(code);
};

/** A parameter set the backend has no procedure for, answered as not found. */
export class UnknownSignature extends Error {}

const seedCompanies = [
  {
    name: "Northwind Studio",
    invite_code: "NORTHWIND",
    config: { consent_key: "northwind-v1", idle_limit_min: 5, reading_grace_min: 3, apps: true, idle: true, screenshots: true, plan: "premium" },
  },
  {
    name: "Harbor Works",
    invite_code: "HARBOR",
    config: { consent_key: "harbor-v1", idle_limit_min: 10, reading_grace_min: 5, apps: false, idle: false, screenshots: false, plan: "free" },
  },
  {
    name: "Lumen Photo Desk",
    invite_code: "LUMEN",
    config: { consent_key: "lumen-v1", idle_limit_min: 5, reading_grace_min: 3, apps: true, idle: true, screenshots: false, plan: "starter", photo: true },
  },
];

const isoPattern = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$/;
const isTime = (value) => typeof value === "string" && isoPattern.test(value) && !Number.isNaN(Date.parse(value));
const ms = (text) => Date.parse(text);
const iso = (millis) => new Date(millis).toISOString();

function dateIn(zone, millis) {
  try {
    return new Intl.DateTimeFormat("en-CA", { timeZone: zone, year: "numeric", month: "2-digit", day: "2-digit" }).format(millis);
  } catch {
    return iso(millis).slice(0, 10);
  }
}

// The parameter names of each procedure, as the backend declares them.
export const signatures = {
  accept_invites: [],
  tracker_companies: [],
  join_company: ["p_code"],
  tracker_today: ["p_company"],
  tracker_config: ["p_company"],
  tracker_consent: ["p_company", "p_key"],
  tracker_clock_in: ["p_company", "p_photo_result", "p_photo_key", "p_timezone", "p_os", "p_version"],
  tracker_report: ["p_company", "p_batch"],
  tracker_clock_out: ["p_company", "p_ended_at"],
  tracker_screenshot_begin: ["p_company", "p_taken_at", "p_app", "p_detail", "p_kind", "p_activity_pct"],
  tracker_screenshot_done: ["p_id"],
};

export class World {
  constructor({ autoInvite = true, now = () => Date.now() } = {}) {
    this.autoInvite = autoInvite;
    this.now = now;
    this.users = new Map(); // email -> { id, email, verified, created_at }
    this.companies = new Map(); // id -> { id, name, invite_code, config }
    this.invites = []; // { email, company_id }
    this.members = []; // { member_id, user_id, company_id, removed }
    this.consents = new Map(); // `${user}:${company}` -> consent key
    this.days = new Map(); // `${user}:${company}` -> list of days, last is current
    this.reports = []; // { user_id, company_id, at, batch, seen }
    this.changes = new Map(); // `${member}` -> Map seq -> change
    this.samples = new Map(); // `${member}` -> Map bucket_start -> pct
    this.shots = new Map(); // id -> { id, user_id, company_id, ...params, upload }
    for (const seed of seedCompanies) this.addCompany(seed);
  }

  // ----- set-up used by the control endpoint -----

  addCompany({ id = newId(), name, invite_code, config = {} }) {
    const company = {
      id,
      name,
      invite_code,
      config: {
        consent_key: `${id}-v1`,
        idle_limit_min: 5,
        reading_grace_min: 3,
        apps: true,
        idle: true,
        screenshots: false,
        plan: "starter",
        photo: false,
        ...config,
      },
    };
    this.companies.set(id, company);
    return company;
  }

  companyByName(nameOrId) {
    if (this.companies.has(nameOrId)) return this.companies.get(nameOrId);
    for (const company of this.companies.values()) if (company.name === nameOrId) return company;
    return undefined;
  }

  userFor(email) {
    const key = String(email).trim().toLowerCase();
    let user = this.users.get(key);
    if (!user) {
      user = { id: newId(), email: key, verified: true, created_at: iso(this.now()) };
      this.users.set(key, user);
      if (this.autoInvite) this.invites.push({ email: key, company_id: seedCompanyId(this) });
    }
    return user;
  }

  invite(email, companyId) {
    this.invites.push({ email: String(email).trim().toLowerCase(), company_id: companyId });
  }

  setMemberRemoved(userId, companyId, removed) {
    const member = this.memberOf(userId, companyId);
    if (member) member.removed = removed;
    return member;
  }

  /** The backend ends a worker's day by itself (the worker left the computer). */
  autoClockOut(userId, companyId) {
    const day = this.currentDay(userId, companyId);
    if (!day || day.ended_at !== null) return false;
    this.closeDay(day, this.now());
    day.auto = true;
    return true;
  }

  // ----- helpers -----

  memberOf(userId, companyId) {
    return this.members.find((m) => m.user_id === userId && m.company_id === companyId);
  }

  activeMember(userId, companyId) {
    const member = this.memberOf(userId, companyId);
    if (!member || !this.companies.has(companyId)) refuse("not_a_member");
    if (member.removed) refuse("member_removed");
    return member;
  }

  dayList(userId, companyId) {
    const key = `${userId}:${companyId}`;
    if (!this.days.has(key)) this.days.set(key, []);
    return this.days.get(key);
  }

  currentDay(userId, companyId) {
    return this.dayList(userId, companyId).at(-1);
  }

  openDayElsewhere(userId, companyId) {
    for (const [key, list] of this.days) {
      const [user, company] = key.split(":");
      if (user === userId && company !== companyId && list.at(-1)?.ended_at === null) return company;
    }
    return undefined;
  }

  /** Today's day: the open one, or the last one begun on today's date in its zone. */
  today(userId, companyId) {
    const day = this.currentDay(userId, companyId);
    if (!day) return null;
    if (day.ended_at === null) return day;
    return dateIn(day.timezone, ms(day.started_at)) === dateIn(day.timezone, this.now()) ? day : null;
  }

  closeDay(day, at) {
    const running = day.segments.at(-1);
    if (running && running.end === null) running.end = iso(Math.max(at, ms(running.start)));
    day.ended_at = iso(at);
  }

  reopenDay(day, at, status) {
    day.segments.push({ status: "clockedout", start: day.ended_at, end: iso(at) });
    day.segments.push({ status, start: iso(at), end: null });
    day.ended_at = null;
    day.auto = false;
  }

  trackedMs(day) {
    let total = 0;
    for (const segment of day.segments) {
      if (segment.status === "clockedout") continue;
      const end = segment.end === null ? this.now() : ms(segment.end);
      total += Math.max(0, end - ms(segment.start));
    }
    return total;
  }

  dayRecord(day) {
    if (!day) return null;
    return {
      segments: day.segments.map((s) => ({ ...s })),
      started_at: day.started_at,
      ended_at: day.ended_at,
      tracked_ms: this.trackedMs(day),
    };
  }

  consentState(userId, company) {
    const agreed = this.consents.get(`${userId}:${company.id}`);
    return { agreed, current: agreed === company.config.consent_key };
  }

  // ----- the procedures -----

  call(name, params, user) {
    const expected = signatures[name];
    if (!expected) throw new UnknownSignature(`Could not find the function public.${name} in the schema cache`);
    const given = Object.keys(params ?? {}).sort();
    if (given.join(",") !== [...expected].sort().join(",")) {
      throw new UnknownSignature(
        `Could not find the function public.${name}(${given.join(", ")}) in the schema cache`,
      );
    }
    if (!user) refuse("not_authenticated");
    if (!user.verified) refuse("email_not_verified");
    return this[name](params, user);
  }

  accept_invites(_params, user) {
    const mine = this.invites.filter((i) => i.email === user.email);
    this.invites = this.invites.filter((i) => i.email !== user.email);
    for (const invite of mine) {
      const member = this.memberOf(user.id, invite.company_id);
      if (member) member.removed = false;
      else this.members.push({ member_id: newId(), user_id: user.id, company_id: invite.company_id, removed: false });
    }
    return null;
  }

  tracker_companies(_params, user) {
    return this.members
      .filter((m) => m.user_id === user.id && !m.removed && this.companies.has(m.company_id))
      .map((m) => ({ company_id: m.company_id, company_name: this.companies.get(m.company_id).name, member_id: m.member_id }));
  }

  join_company({ p_code }, user) {
    const code = typeof p_code === "string" ? p_code : "";
    const company = [...this.companies.values()].find((c) => c.invite_code.toLowerCase() === code.toLowerCase());
    if (!company || code === "") refuse("invalid_code");
    const member = this.memberOf(user.id, company.id);
    if (member?.removed) refuse("member_removed");
    if (!member) this.members.push({ member_id: newId(), user_id: user.id, company_id: company.id, removed: false });
    return null;
  }

  tracker_today({ p_company }, user) {
    this.activeMember(user.id, p_company);
    return this.dayRecord(this.today(user.id, p_company));
  }

  tracker_config({ p_company }, user) {
    this.activeMember(user.id, p_company);
    const company = this.companies.get(p_company);
    const { consent_key, idle_limit_min, reading_grace_min, apps, idle, screenshots, plan } = company.config;
    return {
      consented: this.consentState(user.id, company).current,
      consent_key,
      idle_limit_min,
      reading_grace_min,
      apps,
      idle,
      screenshots,
      plan,
      company_name: company.name,
    };
  }

  tracker_consent({ p_company, p_key }, user) {
    this.activeMember(user.id, p_company);
    const company = this.companies.get(p_company);
    if (p_key !== company.config.consent_key) refuse("consent_mismatch");
    this.consents.set(`${user.id}:${p_company}`, p_key);
    return null;
  }

  tracker_clock_in({ p_company, p_photo_result, p_timezone }, user) {
    this.activeMember(user.id, p_company);
    const company = this.companies.get(p_company);
    const consent = this.consentState(user.id, company);
    if (!consent.current) refuse(consent.agreed === undefined ? "consent_required" : "consent_mismatch");
    if (company.config.photo && !p_photo_result) refuse("photo_required");
    if (this.openDayElsewhere(user.id, p_company)) refuse("clocked_in_elsewhere");
    const now = this.now();
    const day = this.today(user.id, p_company);
    if (day && day.ended_at === null) return null;
    if (day) {
      this.reopenDay(day, now, "clockedin");
    } else {
      this.dayList(user.id, p_company).push({
        started_at: iso(now),
        ended_at: null,
        timezone: typeof p_timezone === "string" && p_timezone ? p_timezone : "UTC",
        segments: [{ status: "clockedin", start: iso(now), end: null }],
        auto: false,
      });
    }
    return null;
  }

  tracker_report({ p_company, p_batch }, user) {
    const member = this.activeMember(user.id, p_company);
    const batch = checkBatch(p_batch);
    let day = this.currentDay(user.id, p_company);
    let reopened = false;
    if (!day || day.ended_at !== null) {
      const resumed = day?.auto && batch.changes.find((c) => c.status === "working" && ms(c.at) > ms(day.ended_at));
      if (!resumed) refuse("not_clocked_in");
      this.reopenDay(day, ms(resumed.at), "working");
      reopened = true;
    }
    const known = mapFor(this.changes, member.member_id);
    const fresh = batch.changes.filter((c) => !known.has(c.seq));
    for (const change of fresh) known.set(change.seq, change);
    const samples = mapFor(this.samples, member.member_id);
    for (const sample of batch.samples) samples.set(sample.bucket_start, sample.pct);
    const limit = batch.ended_at ? ms(batch.ended_at) : Infinity;
    for (const change of [...fresh].sort((a, b) => ms(a.at) - ms(b.at))) {
      const running = day.segments.at(-1);
      const at = ms(change.at);
      if (at > limit || !running || running.end !== null || at < ms(running.start)) continue;
      if (running.status === change.status) continue;
      if (running.status === "clockedin" && change.status === "working") {
        running.status = "working";
        continue;
      }
      running.end = change.at;
      day.segments.push({ status: change.status, start: change.at, end: null });
    }
    this.reports.push({ user_id: user.id, company_id: p_company, at: iso(this.now()), batch, fresh: fresh.length });
    return { reopened };
  }

  tracker_clock_out({ p_company, p_ended_at }, user) {
    this.activeMember(user.id, p_company);
    if (!isTime(p_ended_at)) throw new UnknownSignature(`invalid input syntax for type timestamp with time zone: "${p_ended_at}"`);
    const day = this.currentDay(user.id, p_company);
    if (!day || day.ended_at !== null) refuse("not_clocked_in");
    this.closeDay(day, Math.max(ms(p_ended_at), ms(day.started_at)));
    return { worked_ms: this.trackedMs(day) };
  }

  tracker_screenshot_begin(params, user) {
    this.activeMember(user.id, params.p_company);
    const company = this.companies.get(params.p_company);
    const day = this.currentDay(user.id, params.p_company);
    if (!day || day.ended_at !== null) refuse("not_clocked_in");
    if (!company.config.screenshots) refuse("plan_required");
    if (!isTime(params.p_taken_at)) {
      throw new UnknownSignature(`invalid input syntax for type timestamp with time zone: "${params.p_taken_at}"`);
    }
    const shot = {
      id: newId(),
      user_id: user.id,
      company_id: params.p_company,
      taken_at: params.p_taken_at,
      app: params.p_app,
      detail: params.p_detail,
      kind: params.p_kind,
      activity_pct: params.p_activity_pct,
      upload: null,
      done: false,
    };
    this.shots.set(shot.id, shot);
    return { id: shot.id };
  }

  tracker_screenshot_done({ p_id }, user) {
    const shot = this.shots.get(p_id);
    if (!shot || shot.user_id !== user.id) refuse("not_found");
    shot.done = true;
    return null;
  }
}

function seedCompanyId(world) {
  return world.companyByName(seedCompanies[0].name)?.id ?? [...world.companies.keys()][0];
}

function mapFor(maps, key) {
  if (!maps.has(key)) maps.set(key, new Map());
  return maps.get(key);
}

const changeKeys = new Set(["seq", "at", "status", "app", "detail", "kind", "category"]);

/** The report's shape as the backend's column types would enforce it. */
function checkBatch(batch) {
  const bad = (why) => {
    throw new UnknownSignature(`invalid report batch: ${why}`);
  };
  if (!batch || typeof batch !== "object" || Array.isArray(batch)) bad("not an object");
  const { changes, samples, ended_at } = batch;
  if (!Array.isArray(changes) || !Array.isArray(samples)) bad("changes and samples must be lists");
  if (changes.length > 200) bad("more than 200 changes");
  if (ended_at !== undefined && !isTime(ended_at)) bad("ended_at is not a time");
  for (const key of Object.keys(batch)) if (!["changes", "samples", "ended_at"].includes(key)) bad(`unknown key ${key}`);
  for (const change of changes) {
    if (!Number.isSafeInteger(change?.seq) || !isTime(change.at) || typeof change.status !== "string") {
      bad(`change ${JSON.stringify(change)}`);
    }
    for (const key of Object.keys(change)) if (!changeKeys.has(key)) bad(`change key ${key}`);
  }
  for (const sample of samples) {
    if (!isTime(sample?.bucket_start) || typeof sample.pct !== "number") bad(`sample ${JSON.stringify(sample)}`);
  }
  return batch;
}
