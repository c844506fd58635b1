import type { TrackingSettings } from "../bridge/types";
import type { DayRecord, TrackerConfig } from "../backend";
import type { LiveModel, WorkerProfile } from "./types";

/** A day is open only while `ended_at` is present and null. */
export function isClockedIn(day: DayRecord | null | undefined): boolean {
  return !!day && day.ended_at === null;
}

export function trackingArgs(config: TrackerConfig, on: boolean): TrackingSettings {
  return {
    on,
    idle_limit_min: config.idle_limit_min,
    reading_grace_min: config.reading_grace_min,
    apps: on && config.consented === true && config.apps === true,
    activity: on && config.consented === true && config.idle === true,
  };
}

function parseTime(text: string): number {
  return new Date(text).getTime();
}

export function buildLiveModel(day: DayRecord | null, now: number, lastStatus: string | null): LiveModel {
  const timeline = (day?.segments ?? []).map((segment) => ({
    status: segment.status === "clockedin" ? "working" : segment.status,
    start: parseTime(segment.start),
    end: segment.end == null ? null : parseTime(segment.end),
  }));
  const clockedIn = isClockedIn(day);
  const last = timeline[timeline.length - 1];
  let status: string;
  if (!clockedIn) status = "clockedout";
  else if (lastStatus) status = lastStatus;
  else if (!last || last.status === "clockedout") status = "working";
  else status = last.status;
  return {
    status,
    since: last ? last.start : now,
    activity: { app: "", detail: "", kind: "docs", category: "work" },
    activityPct: 0,
    activityHistory: [],
    timeline,
    clockedInAt: clockedIn && day ? parseTime(day.started_at) : null,
    clockInPhoto: null,
    flagNote: null,
  };
}

/** The part of the address before "@", cut at the first ".", "_", "+" or "-". */
export function nameFromEmail(email: string): string {
  const local = email.split("@")[0] ?? "";
  const name = local.split(/[._+-]/)[0] ?? "";
  const chosen = name === "" ? "there" : name;
  return chosen.charAt(0).toUpperCase() + chosen.slice(1);
}

export function buildWorkerProfile(
  memberId: string | null,
  email: string,
  timeZone: string,
  version: string,
): WorkerProfile {
  const name = nameFromEmail(email);
  return {
    id: memberId ?? "me",
    name,
    firstName: name,
    initials: name.slice(0, 2).toUpperCase(),
    role: "Team member",
    departmentId: "",
    city: "",
    country: "",
    email,
    timezone: timeZone,
    os: "windows",
    trackerVersion: version,
    avatar: { skin: "#E0B08C", hairStyle: "short", hairColor: "#3B2A20", shirtColor: "#F76B15", accessory: "none" },
    shift: { start: "09:00", end: "17:00" },
    deskIndex: 0,
    hourlyRate: 0,
    joinedAt: new Date().toISOString(),
  };
}
