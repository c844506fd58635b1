// @vitest-environment node
// The report queue at its cap: a minute's drain added to 5,000 queued
// changes (which trims and saves the whole text), and loading that text.
import { bench, describe } from "vitest";
import type { ChangeRecord } from "../src/bridge/types";
import { ReportQueue } from "../src/queue/ReportQueue";
import { memoryQueueStore } from "../src/queue/store";

const T0 = Date.UTC(2024, 0, 1);

function change(i: number): ChangeRecord {
  return {
    at: new Date(T0 + i * 1000).toISOString(),
    status: i % 7 === 0 ? "idle" : "working",
    app: "Visual Studio Code",
    detail: `src/feature-${i % 50}/module.ts — tavelin`,
    kind: "code",
    category: "work",
  };
}

const full = memoryQueueStore();
const seed = new ReportQueue(full);
seed.addObservations({
  changes: Array.from({ length: 5_000 }, (_, i) => change(i)),
  samples: Array.from({ length: 48 }, (_, i) => ({ bucket_start: new Date(T0 + i * 600_000).toISOString(), pct: i % 100 })),
});
const storedText = full.text;
console.log(`stored text of 5,000 changes and 48 samples: ${(storedText.length / 1024).toFixed(0)} KiB`);

describe("report queue of 5,000 changes", () => {
  const store = memoryQueueStore(storedText);
  const queue = new ReportQueue(store);
  let n = 5_000;
  const drain = () => ({
    changes: Array.from({ length: 60 }, () => change(n++)),
    samples: [{ bucket_start: new Date(T0).toISOString(), pct: n % 100 }],
  });

  bench("addObservations (60 changes, 1 sample) + save", () => {
    queue.addObservations(drain());
  });

  bench("save", () => {
    queue.save();
  });

  bench("load", () => {
    new ReportQueue(memoryQueueStore(storedText));
  });

  bench("batch + ack of 200", () => {
    queue.ack(queue.batch());
    queue.addObservations({ changes: Array.from({ length: 200 }, () => change(n++)), samples: [] });
  });
});
