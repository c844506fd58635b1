export const TICK_GAPS_KEY = "tavelin-tick-gaps";
export const TICK_GAPS_KEPT = 50;
export const TICK_GAP_WARN_MS = 90_000;

export interface TickGap {
  /** Unix milliseconds of the tick. */
  at: number;
  /** Milliseconds since the previous tick (or the last clock-in, when later). */
  gap: number;
  /** Whether the page was hidden at the tick. */
  hidden: boolean;
}

type TextStorage = Pick<Storage, "getItem" | "setItem">;

export function readTickGaps(storage: TextStorage): TickGap[] {
  try {
    const parsed: unknown = JSON.parse(storage.getItem(TICK_GAPS_KEY) ?? "[]");
    return Array.isArray(parsed) ? (parsed as TickGap[]) : [];
  } catch {
    return [];
  }
}

/**
 * Appends one entry, keeps the newest 50 and warns once for a gap above 90 s:
 * a long gap means the page's timers were throttled or the machine slept,
 * which is the first thing to look at when a worker's day looks thin.
 */
export function logTickGap(
  storage: TextStorage,
  entry: TickGap,
  warn: (text: string) => void = (text) => console.warn(text),
): void {
  const log = readTickGaps(storage);
  log.push(entry);
  const kept = log.slice(-TICK_GAPS_KEPT);
  try {
    storage.setItem(TICK_GAPS_KEY, JSON.stringify(kept));
  } catch {
    // A full storage must not stop the report tick; the log is diagnostic only.
  }
  if (entry.gap > TICK_GAP_WARN_MS) warn(`tavelin: report tick gap ${Math.round(entry.gap / 1000)} s`);
}
