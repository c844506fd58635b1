/** The front end's own version, sent at clock-in and shown in the settings. */
export const frontEndVersion = "0.1.0";
export const reportIntervalMs = 60_000;
export const configRefreshIntervalMs = 300_000;

/** Local-storage keys of the page. */
export const storageKeys = Object.freeze({
  queue: "tavelin-queue",
  company: "tavelin-company",
  user: "tavelin-user",
  shots: "tavelin-shots",
  tickGaps: "tavelin-tick-gaps",
});
