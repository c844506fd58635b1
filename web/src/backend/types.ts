export type PlanKey = "free" | "starter" | "premium";

/** One row of tracker_companies. */
export interface Membership {
  company_id: string;
  company_name: string;
  member_id: string;
}

/** The reply of tracker_config. */
export interface TrackerConfig {
  consented: boolean;
  consent_key: string;
  idle_limit_min: number;
  reading_grace_min: number;
  apps: boolean;
  idle: boolean;
  screenshots: boolean;
  plan: PlanKey | (string & {});
  company_name: string;
}

export interface DaySegment {
  status: string;
  start: string;
  end: string | null;
}

/** The reply of tracker_today; the procedure answers null when there is no day. */
export interface DayRecord {
  segments: DaySegment[];
  started_at: string;
  ended_at: string | null;
  tracked_ms: number;
}

/** What a failed call carries; the backend's refusal code is the message. */
export interface BackendError {
  message: string;
  status?: number;
  code?: string;
}

export interface RpcResult<T = unknown> {
  data: T | null;
  error: BackendError | null;
}
