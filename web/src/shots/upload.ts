import type { NativeBridge } from "../bridge/types";
import { errorCode } from "../backend";
import type { Rpc } from "../report/sendReport";
import { SHOT_RETRY_LIMIT_MS } from "./nextShotTime";

/** A begun screenshot awaiting upload. */
export interface ShotTicket {
  id: unknown;
  path: string;
  size: number;
  /** When the backend answered the begin; the 24-hour limit counts from here. */
  at: number;
}

export interface UploadContext {
  rpc: Rpc;
  native: NativeBridge;
  company: string;
  origin: string;
  token: () => string | null | Promise<string | null>;
  fetch?: typeof fetch;
  now?: () => number;
}

export type UploadOutcome = "retry" | "drop" | "done";

export async function deleteShot(context: Pick<UploadContext, "native">, ticket: Pick<ShotTicket, "path">): Promise<void> {
  try {
    await context.native.deleteFile(ticket.path);
  } catch {
    // The retention thread removes what is left behind.
  }
}

/** Captures all monitors and announces the shot; none when either fails. */
export async function captureAndBegin(context: UploadContext): Promise<ShotTicket | null> {
  let info: Awaited<ReturnType<NativeBridge["captureScreenshot"]>>;
  try {
    info = await context.native.captureScreenshot();
  } catch {
    return null;
  }
  let reply: Awaited<ReturnType<Rpc>> | null = null;
  try {
    reply = await context.rpc("tracker_screenshot_begin", {
      p_company: context.company,
      p_taken_at: info.taken_at,
      p_app: info.app,
      p_detail: info.detail,
      p_kind: info.kind,
      p_activity_pct: info.activity_pct,
    });
  } catch {
    reply = null;
  }
  const id = (reply?.data as { id?: unknown } | null | undefined)?.id;
  if (!reply || reply.error || id === undefined || id === null) {
    await deleteShot(context, info);
    return null;
  }
  return { id, path: info.path, size: info.size, at: (context.now ?? Date.now)() };
}

function shouldRetryStatus(status: number): boolean {
  return status === 401 || status === 503 || status >= 500;
}

/** One upload attempt: a fresh upload address, the PUT and the confirmation. */
export async function uploadShot(context: UploadContext, ticket: ShotTicket): Promise<UploadOutcome> {
  const doFetch = context.fetch ?? globalThis.fetch.bind(globalThis);
  try {
    const token = await context.token();
    if (!token) return "retry";
    const response = await doFetch(`${context.origin}/api/tracker/upload-url`, {
      method: "POST",
      headers: { "content-type": "application/json", authorization: `Bearer ${token}` },
      body: JSON.stringify({ kind: "screenshot", id: ticket.id, size: ticket.size }),
    });
    if (shouldRetryStatus(response.status)) return "retry";
    if (response.status < 200 || response.status > 299) {
      await deleteShot(context, ticket);
      return "drop";
    }
    const target = (await response.json()) as { url?: unknown; headers?: unknown };
    if (typeof target?.url !== "string") return "retry";
    const bytes = await context.native.readFile(ticket.path);
    const put = await doFetch(target.url, {
      method: "PUT",
      headers: (target.headers ?? {}) as Record<string, string>,
      body: bytes as BodyInit,
    });
    if (put.status < 200 || put.status > 299) return "retry";
    const done = await context.rpc("tracker_screenshot_done", { p_id: ticket.id });
    if (done.error && !errorCode(done.error)) return "retry";
    await deleteShot(context, ticket);
    return "done";
  } catch {
    return "retry";
  }
}

/** Works through the list once; gives the tickets to try again, in order. */
export async function retryShots(context: UploadContext, tickets: readonly ShotTicket[]): Promise<ShotTicket[]> {
  const now = (context.now ?? Date.now)();
  const kept: ShotTicket[] = [];
  for (const ticket of tickets) {
    if (now - ticket.at > SHOT_RETRY_LIMIT_MS) {
      await deleteShot(context, ticket);
      continue;
    }
    if ((await uploadShot(context, ticket)) === "retry") kept.push(ticket);
  }
  return kept;
}

export const SHOTS_KEY = "tavelin-shots";

type TextStorage = Pick<Storage, "getItem" | "setItem">;

export function loadShotRetries(storage: TextStorage): ShotTicket[] {
  try {
    const parsed: unknown = JSON.parse(storage.getItem(SHOTS_KEY) ?? "[]");
    return Array.isArray(parsed) ? (parsed as ShotTicket[]) : [];
  } catch {
    return [];
  }
}

export function storeShotRetries(storage: TextStorage, tickets: readonly ShotTicket[]): void {
  try {
    storage.setItem(SHOTS_KEY, JSON.stringify(tickets));
  } catch {
    // Kept in memory; the next store writes it.
  }
}
