import { describe, expect, it } from "vitest";
import type { DayRecord, TrackerConfig } from "../backend";
import { buildLiveModel, buildWorkerProfile, isClockedIn, trackingArgs } from "./model";

const config: TrackerConfig = {
  consented: true,
  consent_key: "k",
  idle_limit_min: 7,
  reading_grace_min: 4,
  apps: true,
  idle: true,
  screenshots: false,
  plan: "starter",
  company_name: "Co",
};

describe("trackingArgs", () => {
  it.each([
    [true, true, { on: true, idle_limit_min: 7, reading_grace_min: 4, apps: true, activity: true }],
    [true, false, { on: true, idle_limit_min: 7, reading_grace_min: 4, apps: false, activity: false }],
    [false, true, { on: false, idle_limit_min: 7, reading_grace_min: 4, apps: false, activity: false }],
  ])("on %s, consented %s", (on, consented, expected) => {
    expect(trackingArgs({ ...config, consented }, on)).toEqual(expected);
  });
  it("each switch follows its own setting", () => {
    expect(trackingArgs({ ...config, apps: false }, true)).toMatchObject({ apps: false, activity: true });
    expect(trackingArgs({ ...config, idle: false }, true)).toMatchObject({ apps: true, activity: false });
  });
});

const day = (segments: DayRecord["segments"], ended_at: string | null = null): DayRecord => ({
  segments,
  started_at: "2026-03-02T09:00:00.000Z",
  ended_at,
  tracked_ms: 0,
});
const t = (text: string) => new Date(text).getTime();

describe("isClockedIn", () => {
  it("counts only a present, null ended_at as open", () => {
    expect(isClockedIn(day([]))).toBe(true);
    expect(isClockedIn(day([], "2026-03-02T10:00:00.000Z"))).toBe(false);
    expect(isClockedIn({ segments: [], started_at: "x", tracked_ms: 0 } as unknown as DayRecord)).toBe(false);
    expect(isClockedIn(null)).toBe(false);
  });
});

describe("buildLiveModel", () => {
  const now = t("2026-03-02T11:00:00.000Z");
  it.each([
    ["no day", null, null, "clockedout", now],
    ["an open day without segments", day([]), null, "working", now],
    ["a last segment clockedout while open", day([{ status: "clockedout", start: "2026-03-02T10:00:00.000Z", end: null }]), null, "working", t("2026-03-02T10:00:00.000Z")],
    ["a last segment idle", day([{ status: "idle", start: "2026-03-02T10:30:00.000Z", end: null }]), null, "idle", t("2026-03-02T10:30:00.000Z")],
    ["an observed status", day([{ status: "idle", start: "2026-03-02T10:30:00.000Z", end: null }]), "meeting", "meeting", t("2026-03-02T10:30:00.000Z")],
    ["an ended day", day([{ status: "working", start: "2026-03-02T09:00:00.000Z", end: "2026-03-02T10:00:00.000Z" }], "2026-03-02T10:00:00.000Z"), "working", "clockedout", t("2026-03-02T09:00:00.000Z")],
  ])("%s", (_label, record, observed, status, since) => {
    const live = buildLiveModel(record, now, observed);
    expect(live.status).toBe(status);
    expect(live.since).toBe(since);
    expect(live.clockedInAt).toBe(isClockedIn(record) ? t("2026-03-02T09:00:00.000Z") : null);
    expect(live.activity).toEqual({ app: "", detail: "", kind: "docs", category: "work" });
  });
  it("turns clockedin into working and parses the times", () => {
    const live = buildLiveModel(day([{ status: "clockedin", start: "2026-03-02T09:00:00.000Z", end: "2026-03-02T09:05:00.000Z" }]), now, null);
    expect(live.timeline).toEqual([{ status: "working", start: t("2026-03-02T09:00:00.000Z"), end: t("2026-03-02T09:05:00.000Z") }]);
  });
});

describe("buildWorkerProfile", () => {
  it.each([
    ["jane.doe@example.com", "Jane", "JA"],
    ["-x@example.com", "There", "TH"],
    ["bob_smith+work@example.com", "Bob", "BO"],
    ["", "There", "TH"],
  ])("%s", (email, name, initials) => {
    const profile = buildWorkerProfile(null, email, "UTC", "0.1.0");
    expect(profile).toMatchObject({ id: "me", name, firstName: name, initials, role: "Team member", os: "windows", timezone: "UTC" });
    expect(profile.joinedAt).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
  });
  it("uses the member id of the open company", () => {
    expect(buildWorkerProfile("m-1", "a@b.co", "UTC", "0.1.0").id).toBe("m-1");
  });
});
