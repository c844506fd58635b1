import { describe, expect, it } from "vitest";
import type { ChangeRecord } from "../bridge/types";
import { ReportQueue, type QueueBatch } from "./ReportQueue";
import { memoryQueueStore, queueStore } from "./store";

const T0 = Date.UTC(2024, 0, 1);

function change(i: number, extra: Partial<ChangeRecord> = {}): ChangeRecord {
  return { at: new Date(T0 + i * 1000).toISOString(), status: "working", ...extra };
}

function queueWith(text = "", clock = () => 1) {
  const store = memoryQueueStore(text);
  return { store, queue: new ReportQueue(store, clock) };
}

describe("loading", () => {
  it("gives an empty queue for the empty text", () => {
    const { queue } = queueWith("");
    expect(queue.seq).toBe(0);
    expect(queue.changes).toEqual([]);
    expect(queue.samples.size).toBe(0);
    expect(queue.pendingClockOut()).toBeNull();
    expect(queue.pending()).toBe(0);
  });

  it.each([
    ["text that is not JSON", "{not json"],
    ["the JSON value null", "null"],
    ["a JSON array", "[1,2]"],
    ["a JSON number", "42"],
    ["white space", "   \t"],
    ["an unknown kind", '{"t":"x","v":9e15}'],
  ])("skips a line of %s between two valid ones", (_name, junk) => {
    const text = ['{"t":"seq","v":7}', junk, '{"t":"c","seq":3,"at":"a","status":"idle"}'].join("\n");
    const { queue } = queueWith(text);
    expect(queue.seq).toBe(7);
    expect(queue.changes).toStrictEqual([{ seq: 3, at: "a", status: "idle" }]);
  });

  it("raises the counter to a change's larger seq and keeps only the change keys", () => {
    const text = [
      '{"t":"seq","v":10}',
      '{"t":"c","seq":25,"at":"a","status":"idle","app":"Mail","bogus":1}',
      '{"t":"seq","v":12}',
    ].join("\n");
    const { queue } = queueWith(text);
    expect(queue.seq).toBe(25);
    expect(queue.changes).toStrictEqual([{ seq: 25, at: "a", status: "idle", app: "Mail" }]);
  });

  it("takes the last clock-out line and lets a later sample replace an earlier one in place", () => {
    const text = [
      '{"t":"out","v":5}',
      '{"t":"s","bucket_start":"b1","pct":10}',
      '{"t":"s","bucket_start":"b2","pct":20}',
      '{"t":"out","v":6}',
      '{"pct":30,"t":"s","bucket_start":"b1"}',
    ].join("\n");
    const { queue } = queueWith(text);
    expect(queue.pendingClockOut()).toBe(6);
    expect(queue.batch().samples).toStrictEqual([
      { bucket_start: "b1", pct: 30 },
      { bucket_start: "b2", pct: 20 },
    ]);
  });

  it("does not apply the cap while loading", () => {
    const lines = Array.from({ length: 5_010 }, (_, i) => JSON.stringify({ t: "c", seq: i + 1, at: "a", status: "idle" }));
    expect(queueWith(lines.join("\n")).queue.changes).toHaveLength(5_010);
  });
});

describe("sequence numbers", () => {
  it("follow the counter when it is ahead of the clock", () => {
    const { queue } = queueWith('{"t":"seq","v":1000}', () => 500);
    expect(queue.nextSeq()).toBe(1001);
    expect(queue.nextSeq()).toBe(1002);
  });

  it("follow the clock when it is ahead, and never go back when it does", () => {
    let now = 5_000;
    const { queue } = queueWith('{"t":"seq","v":1000}', () => now);
    expect(queue.nextSeq()).toBe(5_000);
    now = 4_000;
    expect(queue.nextSeq()).toBe(5_001);
  });

  it("keep increasing across a restart", () => {
    const { store, queue } = queueWith("", () => 100);
    queue.addObservations({ changes: [change(1), change(2)], samples: [] });
    const reloaded = new ReportQueue(store, () => 1);
    expect(reloaded.nextSeq()).toBe(102);
  });
});

describe("adding observations", () => {
  it("keeps the newest 5,000 changes with their sequence numbers", () => {
    let now = 0;
    const { queue } = queueWith("", () => ++now);
    queue.addObservations({ changes: Array.from({ length: 4_999 }, (_, i) => change(i)), samples: [] });
    const third = queue.changes[2]!;
    queue.addObservations({ changes: [change(5000), change(5001), change(5002)], samples: [] });
    expect(queue.changes).toHaveLength(5_000);
    expect(queue.changes[0]).toStrictEqual(third);
    expect(queue.changes.at(-1)!.seq).toBe(5_002);
  });

  it("copies the batch's changes and keeps one sample per bucket, the later one", () => {
    const { queue } = queueWith();
    const batch = {
      changes: [change(1, { app: "Code", kind: "code", category: "work", detail: "x.ts" })],
      samples: [
        { bucket_start: "b1", pct: 10 },
        { bucket_start: "b1", pct: 15 },
      ],
    };
    queue.addObservations(batch);
    batch.changes[0]!.status = "idle";
    expect(queue.changes[0]).toMatchObject({ status: "working", app: "Code", seq: 1 });
    expect(queue.batch().samples).toStrictEqual([{ bucket_start: "b1", pct: 15 }]);
    expect(queue.pending()).toBe(2);
  });

  it("lists a replaced sample where its bucket was first queued", () => {
    const { queue } = queueWith();
    queue.addObservations({ changes: [], samples: [{ bucket_start: "b1", pct: 1 }, { bucket_start: "b2", pct: 2 }] });
    queue.addObservations({ changes: [], samples: [{ bucket_start: "b1", pct: 9 }, { bucket_start: "b3", pct: 3 }] });
    expect(queue.batch().samples.map((s) => [s.bucket_start, s.pct])).toEqual([["b1", 9], ["b2", 2], ["b3", 3]]);
  });
});

describe("batch and ack", () => {
  function filled(count: number) {
    let now = 0;
    const made = queueWith("", () => ++now);
    made.queue.addObservations({ changes: Array.from({ length: count }, (_, i) => change(i)), samples: [] });
    return made;
  }

  it("sends the oldest 200 changes as a snapshot", () => {
    const { queue } = filled(450);
    const batch = queue.batch();
    expect(batch.changes.map((c) => c.seq)).toEqual(Array.from({ length: 200 }, (_, i) => i + 1));
    queue.addObservations({ changes: [change(999)], samples: [{ bucket_start: "b", pct: 1 }] });
    batch.changes[0]!.status = "changed";
    expect(batch.changes).toHaveLength(200);
    expect(batch.samples).toEqual([]);
    expect(queue.changes[0]!.status).toBe("working");
  });

  it("removes what was sent and keeps what arrived while the report was in flight", () => {
    const { queue } = filled(3);
    queue.addObservations({ changes: [], samples: [{ bucket_start: "b1", pct: 10 }, { bucket_start: "b2", pct: 20 }] });
    const sent = queue.batch();
    queue.addObservations({ changes: [change(10)], samples: [{ bucket_start: "b1", pct: 11 }, { bucket_start: "b3", pct: 5 }] });
    queue.ack(sent);
    expect(queue.changes.map((c) => c.seq)).toEqual([4]);
    expect(queue.batch().samples).toStrictEqual([
      { bucket_start: "b1", pct: 11 },
      { bucket_start: "b3", pct: 5 },
    ]);
  });

  it("removes a resent sample whose pct did not change", () => {
    const { queue } = filled(0);
    queue.addObservations({ changes: [], samples: [{ bucket_start: "b1", pct: 10 }] });
    const sent = queue.batch();
    queue.addObservations({ changes: [], samples: [{ bucket_start: "b1", pct: 10 }] });
    queue.ack(sent);
    expect(queue.pending()).toBe(0);
  });

  it("removes no change for a batch without changes", () => {
    const { queue } = filled(5);
    const empty: QueueBatch = { changes: [], samples: [] };
    queue.ack(empty);
    expect(queue.changes).toHaveLength(5);
  });

  it("survives a second ack of the same batch", () => {
    const { queue } = filled(250);
    const sent = queue.batch();
    queue.ack(sent);
    queue.ack(sent);
    expect(queue.changes).toHaveLength(50);
    expect(queue.changes[0]!.seq).toBe(201);
  });
});

describe("clearing and clock-out", () => {
  it("clear keeps the counter and a pending clock-out", () => {
    const { store, queue } = queueWith("", () => 50);
    queue.addObservations({ changes: [change(1)], samples: [{ bucket_start: "b", pct: 1 }] });
    queue.markClockOut(1234);
    queue.clear();
    expect(queue.pending()).toBe(0);
    expect(queue.seq).toBe(50);
    expect(queue.pendingClockOut()).toBe(1234);
    expect(store.text).toBe('{"t":"seq","v":50}\n{"t":"out","v":1234}');
    queue.clearClockOut();
    expect(store.text).toBe('{"t":"seq","v":50}');
  });
});

describe("stored text", () => {
  it("is the exact line format", () => {
    const { store, queue } = queueWith("", () => 7);
    queue.markClockOut(99);
    queue.addObservations({
      changes: [{ at: "a", status: "meeting", app: "Zoom", category: "meeting" }],
      samples: [{ bucket_start: "b", pct: 42 }],
    });
    expect(store.text).toBe(
      [
        '{"t":"seq","v":7}',
        '{"t":"out","v":99}',
        '{"t":"c","seq":7,"at":"a","status":"meeting","app":"Zoom","category":"meeting"}',
        '{"t":"s","bucket_start":"b","pct":42}',
      ].join("\n"),
    );
  });

  it("round-trips counter, clock-out, changes and samples in order", () => {
    let now = 1_000;
    const { store, queue } = queueWith("", () => now++);
    queue.addObservations({
      changes: [change(1, { app: "A", detail: "d", kind: "k", category: "c" }), change(2), change(3, { status: "idle" })],
      samples: [{ bucket_start: "b2", pct: 2 }, { bucket_start: "b1", pct: 1 }],
    });
    queue.markClockOut(T0);
    const reloaded = new ReportQueue(store);
    expect(reloaded.seq).toBe(queue.seq);
    expect(reloaded.pendingClockOut()).toBe(T0);
    expect(reloaded.changes).toStrictEqual(queue.changes);
    expect(reloaded.batch()).toStrictEqual(queue.batch());
  });

  it("lives in local storage under tavelin-queue, and a refused write reaches the caller", () => {
    localStorage.removeItem("tavelin-queue");
    const queue = new ReportQueue(queueStore(), () => 3);
    queue.markClockOut(5);
    expect(localStorage.getItem("tavelin-queue")).toBe('{"t":"seq","v":0}\n{"t":"out","v":5}');
    const refusing = new ReportQueue({ read: () => "", write: () => { throw new Error("QuotaExceededError"); } }, () => 1);
    expect(() => refusing.addObservations({ changes: [change(1)], samples: [] })).toThrow("QuotaExceededError");
    expect(refusing.pending()).toBe(1);
  });
});
