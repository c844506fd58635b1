import type { Shift, WorkerLike } from "./model";
import { format12h, minuteOfDay } from "./wall";
import { addDays, dateKeyOf, shortWeekday, weekdayIndex, zonedWallTimeToUtc } from "./zone";

export interface Tile {
  label: string;
  value: string;
}

export interface ShiftInterval {
  dateKey: string;
  shift: Shift;
  start: number;
  end: number;
}

const WEEKDAYS = [0, 1, 2, 3, 4];

/** The worker's shift on that date, or none on a day off. */
export function shiftOn(worker: Pick<WorkerLike, "shift" | "workDays">, dateKey: string): Shift | null {
  return (worker.workDays ?? WEEKDAYS).includes(weekdayIndex(dateKey)) ? worker.shift : null;
}

/** A shift whose end is not later than its start ends on the next day. */
export function shiftInterval(dateKey: string, shift: Shift, zone: string): ShiftInterval {
  const startMin = minuteOfDay(shift.start);
  const endMin = minuteOfDay(shift.end);
  const start = zonedWallTimeToUtc(dateKey, startMin, zone);
  const endKey = endMin <= startMin ? addDays(dateKey, 1) : dateKey;
  const end = Math.max(start, zonedWallTimeToUtc(endKey, endMin, zone));
  return { dateKey, shift, start, end };
}

function intervalOn(worker: WorkerLike, dateKey: string): ShiftInterval | null {
  const shift = shiftOn(worker, dateKey);
  return shift ? shiftInterval(dateKey, shift, worker.timezone) : null;
}

/** "Shift ends" during a shift, else when the next one starts within a week. */
export function shiftTile(worker: WorkerLike, now: number): Tile {
  const zone = worker.timezone;
  const today = dateKeyOf(now, zone);
  for (const key of [today, addDays(today, -1)]) {
    const interval = intervalOn(worker, key);
    if (interval && interval.start <= now && now < interval.end) {
      return { label: "Shift ends", value: format12h(interval.shift.end) };
    }
  }
  for (let d = 0; d <= 7; d++) {
    const interval = intervalOn(worker, addDays(today, d));
    if (!interval || interval.start <= now) continue;
    const time = format12h(interval.shift.start);
    return { label: "Next shift", value: d === 0 ? time : `${shortWeekday(interval.start, zone)} ${time}` };
  }
  return { label: "Next shift", value: "None scheduled" };
}
