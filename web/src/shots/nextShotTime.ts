/** Screenshot windows are whole 20-minute slices of the clock since the epoch. */
export const SHOT_WINDOW_MS = 1_200_000;
/** A time drawn in the current window must lie at least this far ahead. */
export const SHOT_LEAD_MS = 5_000;
/** A begun shot waits in the retry list for at most a day. */
export const SHOT_RETRY_LIMIT_MS = 86_400_000;

/**
 * A random moment of the window holding `t`, when it lies at least 5 s ahead;
 * else any moment of the following window. Always later than `t`.
 */
export function nextShotTime(t: number, random: () => number): number {
  const windowStart = Math.floor(t / SHOT_WINDOW_MS) * SHOT_WINDOW_MS;
  const candidate = windowStart + Math.floor(random() * SHOT_WINDOW_MS);
  if (candidate >= t + SHOT_LEAD_MS) return candidate;
  return windowStart + SHOT_WINDOW_MS + Math.floor(random() * SHOT_WINDOW_MS);
}
