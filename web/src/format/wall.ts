/** A time of day as HH:MM on a 24-hour clock. */
export type WallTime = string;

function split(wall: WallTime): [number, number] {
  const [h, m] = wall.split(":").map(Number);
  return [Number.isFinite(h) ? h! : 0, Number.isFinite(m) ? m! : 0];
}

/** Hours times 60 plus minutes. */
export function minuteOfDay(wall: WallTime): number {
  const [h, m] = split(wall);
  return h * 60 + m;
}

/** The 12-hour text of a wall time, such as 5:00 PM (with a plain space). */
export function format12h(wall: WallTime): string {
  const [h, m] = split(wall);
  const hour = h % 12 === 0 ? 12 : h % 12;
  return `${hour}:${String(m).padStart(2, "0")} ${h < 12 ? "AM" : "PM"}`;
}
