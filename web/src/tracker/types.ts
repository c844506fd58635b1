import type { Membership, TrackerConfig } from "../backend";
import type { AvatarTraits, Shift, TimelineSegment } from "../format/model";
import type { Notice } from "../report/notices";

export type { Notice } from "../report/notices";

export type Phase = "loading" | "signed-out" | "offline" | "no-company" | "pick" | "ready";
export type CardView = "home" | "consent" | "declined" | "about" | "settings";

export interface LiveActivity {
  app: string;
  detail: string;
  kind: string;
  category: string;
}

/** Today's day as the views show it; times are Unix milliseconds. */
export interface LiveModel {
  status: string;
  since: number;
  activity: LiveActivity;
  activityPct: number;
  activityHistory: number[];
  timeline: TimelineSegment[];
  clockedInAt: number | null;
  clockInPhoto: null;
  flagNote: null;
}

/** The signed-in worker as the views show it. */
export interface WorkerProfile {
  id: string;
  name: string;
  firstName: string;
  initials: string;
  role: string;
  departmentId: string;
  city: string;
  country: string;
  email: string;
  timezone: string;
  os: string;
  trackerVersion: string;
  avatar: AvatarTraits;
  shift: Shift;
  workDays?: number[];
  deskIndex: number;
  hourlyRate: number;
  joinedAt: string;
}

/** Everything the popover shows. */
export interface TrackerState {
  phase: Phase;
  failedRetries: number;
  pendingOut: boolean;
  email: string;
  loginNote: string | null;
  companies: Membership[];
  company: Membership | null;
  config: TrackerConfig | null;
  view: CardView;
  notice: Notice | null;
  now: number;
  live: LiveModel;
  worker: WorkerProfile;
  startAtLogin: boolean;
  hideOnBlur: boolean;
  updateVersion: string | null;
}

/** What the popover can ask for. Texts returned are shown as they come. */
export interface TrackerOperations {
  setView(view: CardView): void;
  dismissNotice(): void;
  setStartAtLogin(on: boolean): Promise<void>;
  setHideOnBlur(on: boolean): Promise<void>;
  updateNow(): Promise<void>;
  openCameraSettings(): Promise<void>;
  /** The error's message, or null when the code was sent. */
  sendCode(email: string): Promise<string | null>;
  /** An error text, or null when signed in. */
  verifyCode(email: string, code: string): Promise<string | null>;
  /** An error text for the invite-code field, or null. */
  joinCompany(code: string): Promise<string | null>;
  /** True when open (or overtaken by a reset); false when the backend was out of reach. */
  openCompany(membership: Membership): Promise<boolean>;
  agree(): Promise<void>;
  clockIn(): Promise<void>;
  clockOut(): Promise<void>;
  signOut(): Promise<void>;
}

/** The result of `useTracker`. */
export type TrackerResult = TrackerState & TrackerOperations;
