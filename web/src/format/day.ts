import type { LiveDay } from "./model";

/** Milliseconds worked today: every segment but the clocked-out ones, the open one up to now. */
export function todayTotalMs(live: LiveDay, now: number): number {
  let total = 0;
  for (const segment of live.timeline) {
    if (segment.status === "clockedout") continue;
    total += Math.max(0, (segment.end ?? now) - segment.start);
  }
  return total;
}

/** The instant the current session began: just after the day's last clock-out. */
export function sessionStart(live: LiveDay): number {
  const { timeline } = live;
  for (let i = timeline.length - 1; i >= 0; i--) {
    if (timeline[i]!.status === "clockedout") {
      const next = timeline[i + 1];
      return next ? next.start : live.since;
    }
  }
  if (timeline.length > 0) return timeline[0]!.start;
  return live.clockedInAt ?? live.since;
}
