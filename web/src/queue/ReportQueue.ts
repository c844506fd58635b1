import type { ActivitySample, ChangeRecord, ObservationBatch } from "../bridge/types";
import type { QueueStore } from "./store";

export const maxQueuedChanges = 5_000;
export const maxBatchChanges = 200;

/** A change as queued: the observed record with its report sequence number. */
export type QueuedChange = ChangeRecord & { seq: number };

export interface QueueBatch {
  changes: QueuedChange[];
  samples: ActivitySample[];
}

const changeKeys = ["seq", "at", "status", "app", "detail", "kind", "category"] as const;

type JsonObject = Record<string, unknown>;

function parseLine(line: string): JsonObject | undefined {
  if (line.trim() === "") return undefined;
  try {
    const value: unknown = JSON.parse(line);
    return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as JsonObject) : undefined;
  } catch {
    return undefined;
  }
}

/** Copies exactly the change keys that carry a value. */
function pickChange(source: JsonObject): QueuedChange {
  const change: JsonObject = {};
  for (const key of changeKeys) {
    const value = source[key];
    if (value !== undefined && value !== null) change[key] = value;
  }
  return change as unknown as QueuedChange;
}

function changeLine(change: QueuedChange): string {
  const line: JsonObject = { t: "c" };
  for (const key of changeKeys) {
    const value = change[key];
    if (value !== undefined && value !== null) line[key] = value;
  }
  return JSON.stringify(line);
}

/**
 * Everything observed that the backend has not acknowledged yet, with the
 * time of a clock-out that has not reached it. Every change is written
 * through to the store before the operation returns.
 */
export class ReportQueue {
  seq = 0;
  changes: QueuedChange[] = [];
  samples = new Map<string, ActivitySample>();
  out: number | null = null;
  readonly store: QueueStore;
  readonly now: () => number;
  // A queued change never changes, so its line is made once; saving then
  // joins ready lines instead of escaping the whole queue again.
  private readonly lines = new WeakMap<QueuedChange, string>();

  constructor(store: QueueStore, now: () => number = Date.now) {
    this.store = store;
    this.now = now;
    this.load(store.read());
  }

  private load(text: string): void {
    if (!text) return;
    for (const line of text.split("\n")) {
      const entry = parseLine(line);
      if (!entry) continue;
      switch (entry.t) {
        case "seq":
          if (typeof entry.v === "number" && entry.v > this.seq) this.seq = entry.v;
          break;
        case "out":
          if (typeof entry.v === "number") this.out = entry.v;
          break;
        case "c": {
          const change = pickChange(entry);
          this.changes.push(change);
          if (typeof change.seq === "number" && change.seq > this.seq) this.seq = change.seq;
          break;
        }
        case "s": {
          const bucket = entry.bucket_start as string;
          this.samples.set(bucket, { bucket_start: bucket, pct: entry.pct as number });
          break;
        }
        default:
          break;
      }
    }
  }

  save(): void {
    const lines = [JSON.stringify({ t: "seq", v: this.seq })];
    if (this.out !== null) lines.push(JSON.stringify({ t: "out", v: this.out }));
    for (const change of this.changes) {
      let line = this.lines.get(change);
      if (line === undefined) {
        line = changeLine(change);
        this.lines.set(change, line);
      }
      lines.push(line);
    }
    for (const sample of this.samples.values()) {
      lines.push(JSON.stringify({ t: "s", bucket_start: sample.bucket_start, pct: sample.pct }));
    }
    this.store.write(lines.join("\n"));
  }

  /** Strictly increasing, never behind the clock, and kept across restarts. */
  nextSeq(): number {
    this.seq = Math.max(this.seq + 1, this.now());
    return this.seq;
  }

  addObservations(batch: ObservationBatch): void {
    for (const change of batch.changes) {
      this.changes.push({ ...pickChange(change as unknown as JsonObject), seq: this.nextSeq() });
    }
    if (this.changes.length > maxQueuedChanges) this.changes.splice(0, this.changes.length - maxQueuedChanges);
    for (const sample of batch.samples) {
      this.samples.set(sample.bucket_start, { bucket_start: sample.bucket_start, pct: sample.pct });
    }
    this.save();
  }

  /** The next report: the oldest changes and every sample, as a snapshot. */
  batch(): QueueBatch {
    return {
      changes: this.changes.slice(0, maxBatchChanges).map((change) => ({ ...change })),
      samples: Array.from(this.samples.values(), (sample) => ({ ...sample })),
    };
  }

  /** Removes what an accepted report carried, keeping whatever arrived or changed meanwhile. */
  ack(sent: QueueBatch): void {
    const lastSent = sent.changes.length > 0 ? sent.changes[sent.changes.length - 1]!.seq : 0;
    this.changes = this.changes.filter((change) => !(change.seq <= lastSent));
    for (const sample of sent.samples) {
      const queued = this.samples.get(sample.bucket_start);
      if (queued && queued.pct === sample.pct) this.samples.delete(sample.bucket_start);
    }
    this.save();
  }

  /** Drops every change and sample; the counter and a pending clock-out stay. */
  clear(): void {
    this.changes = [];
    this.samples.clear();
    this.save();
  }

  markClockOut(at: number): void {
    this.out = at;
    this.save();
  }

  clearClockOut(): void {
    this.out = null;
    this.save();
  }

  pendingClockOut(): number | null {
    return this.out;
  }

  pending(): number {
    return this.changes.length + this.samples.size;
  }
}
