// Time-zone arithmetic on top of the platform's date formatting. The views draw
// again every second, so each kind of formatter is built once per zone.

const MINUTE = 60_000;
const DAY = 86_400_000;

type Kind = "clock" | "wall" | "date" | "hour" | "weekday";

const cache = new Map<string, Intl.DateTimeFormat>();

const options: Record<Kind, Intl.DateTimeFormatOptions> = {
  clock: { hour: "numeric", minute: "2-digit" },
  wall: { year: "numeric", month: "2-digit", day: "2-digit", hour: "2-digit", minute: "2-digit", hourCycle: "h23" },
  date: { year: "numeric", month: "2-digit", day: "2-digit" },
  hour: { hour: "numeric", hourCycle: "h23" },
  weekday: { weekday: "short" },
};

function formatter(kind: Kind, zone: string): Intl.DateTimeFormat {
  const key = `${kind}\u0000${zone}`;
  let found = cache.get(key);
  if (!found) {
    found = new Intl.DateTimeFormat("en-US", { ...options[kind], timeZone: zone });
    cache.set(key, found);
  }
  return found;
}

function parts(kind: Kind, instant: number, zone: string): Partial<Record<Intl.DateTimeFormatPartTypes, string>> {
  const out: Partial<Record<Intl.DateTimeFormatPartTypes, string>> = {};
  for (const part of formatter(kind, zone).formatToParts(instant)) out[part.type] = part.value;
  return out;
}

/** The clock time of an instant in a zone, such as 9:05 AM. */
export function formatClockTime(instant: number, zone: string): string {
  return formatter("clock", zone).format(instant);
}

/** The "en-US" short weekday name of an instant in a zone, such as Mon. */
export function shortWeekday(instant: number, zone: string): string {
  return formatter("weekday", zone).format(instant);
}

/** The hour of the day, 0 to 23, of an instant in a zone. */
export function hourIn(instant: number, zone: string): number {
  return Number(parts("hour", instant, zone).hour ?? 0) % 24;
}

/** The instant's wall clock in the zone, to the minute, written as if it were UTC. */
export function wallClockOf(instant: number, zone: string): number {
  const p = parts("wall", instant, zone);
  return Date.UTC(
    Number(p.year ?? 1970),
    Number(p.month ?? 1) - 1,
    Number(p.day ?? 1),
    Number(p.hour ?? 0) % 24,
    Number(p.minute ?? 0),
  );
}

/** The zone's offset from UTC at the instant, in whole minutes. */
export function zoneOffsetMinutes(instant: number, zone: string): number {
  return (wallClockOf(instant, zone) - Math.floor(instant / MINUTE) * MINUTE) / MINUTE;
}

/** The calendar date of an instant in a zone as YYYY-MM-DD. */
export function dateKeyOf(instant: number, zone: string): string {
  const p = parts("date", instant, zone);
  return `${p.year ?? "01"}-${p.month ?? "01"}-${p.day ?? "01"}`;
}

function utcMidnight(dateKey: string): number {
  const [y, m, d] = dateKey.split("-").map(Number);
  return Date.UTC(y ?? 1970, (m ?? 1) - 1, d ?? 1);
}

/** A date key some days later (or earlier, when negative), by the calendar alone. */
export function addDays(dateKey: string, days: number): string {
  return new Date(utcMidnight(dateKey) + days * DAY).toISOString().slice(0, 10);
}

/** 0 for Monday up to 6 for Sunday. */
export function weekdayIndex(dateKey: string): number {
  return (new Date(utcMidnight(dateKey)).getUTCDay() + 6) % 7;
}

/**
 * The instant at which the zone's clocks show the given minute of the given day.
 * A time skipped when clocks go forward reads with the offset from before the
 * change; a time shown twice when clocks go back gives the later instant.
 */
export function zonedWallTimeToUtc(dateKey: string, minuteOfDay: number, zone: string): number {
  const g = utcMidnight(dateKey) + minuteOfDay * MINUTE;
  const before = zoneOffsetMinutes(g - DAY, zone);
  const after = zoneOffsetMinutes(g + DAY, zone);
  const candidates = before === after ? [g - before * MINUTE] : [g - before * MINUTE, g - after * MINUTE];
  const kept = candidates.filter((c) => wallClockOf(c, zone) === g);
  if (kept.length === 0) return g - before * MINUTE;
  return Math.max(...kept);
}
