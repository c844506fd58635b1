import { afterEach, vi } from "vitest";
import { cleanup } from "@testing-library/react";

// Vitest runs without globals here, so Testing Library cannot clean up by itself.
afterEach(cleanup);
import type { TrackerResult, WorkerProfile, LiveModel } from "../../tracker/types";
import type { TrackerConfig } from "../../backend/types";

export const worker = (over: Partial<WorkerProfile> = {}): WorkerProfile => ({
  id: "m-1",
  name: "Jane",
  firstName: "Jane",
  initials: "JA",
  role: "Team member",
  departmentId: "",
  city: "",
  country: "",
  email: "jane.doe@example.com",
  timezone: "UTC",
  os: "windows",
  trackerVersion: "0.1.0",
  avatar: { skin: "#E0B08C", hairStyle: "short", hairColor: "#3B2A20", shirtColor: "#F76B15", accessory: "none" },
  shift: { start: "09:00", end: "17:00" },
  deskIndex: 0,
  hourlyRate: 0,
  joinedAt: "2026-03-10T08:00:00.000Z",
  ...over,
});

export const config = (over: Partial<TrackerConfig> = {}): TrackerConfig => ({
  consented: true,
  consent_key: "v1",
  idle_limit_min: 5,
  reading_grace_min: 2,
  apps: true,
  idle: true,
  screenshots: true,
  plan: "starter",
  company_name: "Acme Studio",
  ...over,
});

export const at = (text: string) => Date.parse(text);

export const live = (over: Partial<LiveModel> = {}): LiveModel => ({
  status: "clockedout",
  since: at("2026-03-10T12:00:00Z"),
  activity: { app: "", detail: "", kind: "docs", category: "work" },
  activityPct: 0,
  activityHistory: [],
  timeline: [],
  clockedInAt: null,
  clockInPhoto: null,
  flagNote: null,
  ...over,
});

/** A hook result with every operation a spy; the operations answer as the hook would on success. */
export function tracker(over: Partial<TrackerResult> = {}): TrackerResult {
  return {
    phase: "ready",
    failedRetries: 0,
    pendingOut: false,
    email: "jane.doe@example.com",
    loginNote: null,
    companies: [],
    company: { company_id: "c-1", company_name: "Acme Studio", member_id: "m-1" },
    config: config(),
    view: "home",
    notice: null,
    now: at("2026-03-10T12:00:00Z"),
    live: live(),
    worker: worker(),
    startAtLogin: true,
    hideOnBlur: true,
    updateVersion: null,
    setView: vi.fn(),
    dismissNotice: vi.fn(),
    setStartAtLogin: vi.fn(async () => {}),
    setHideOnBlur: vi.fn(async () => {}),
    updateNow: vi.fn(async () => {}),
    openCameraSettings: vi.fn(async () => {}),
    sendCode: vi.fn(async () => null),
    verifyCode: vi.fn(async () => null),
    joinCompany: vi.fn(async () => null),
    openCompany: vi.fn(async () => true),
    agree: vi.fn(async () => {}),
    clockIn: vi.fn(async () => {}),
    clockOut: vi.fn(async () => {}),
    signOut: vi.fn(async () => {}),
    ...over,
  };
}

/** A promise the test settles by hand. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

export const plain = (s: string | null | undefined) => (s ?? "").replace(/[\u202f\u00a0]/g, " ");
