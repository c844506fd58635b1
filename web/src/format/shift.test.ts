import { describe, expect, it } from "vitest";
import { shiftInterval, shiftTile } from "./shift";
import type { WorkerLike } from "./model";

const worker = (over: Partial<WorkerLike> = {}): WorkerLike => ({
  name: "Jane",
  timezone: "UTC",
  shift: { start: "09:00", end: "17:00" },
  avatar: { skin: "#E0B08C", hairStyle: "short", hairColor: "#3B2A20", shirtColor: "#F76B15", accessory: "none" },
  ...over,
});
const at = (text: string) => Date.parse(text);

describe("shiftTile", () => {
  // 2026-03-09 is a Monday, 2026-03-13 a Friday.
  it.each([
    ["Friday evening looks to Monday", worker(), "2026-03-13T18:00:00Z", "Next shift", "Mon 9:00 AM"],
    ["weekday morning before the shift", worker(), "2026-03-10T08:00:00Z", "Next shift", "9:00 AM"],
    ["the shift's first instant", worker(), "2026-03-10T09:00:00Z", "Shift ends", "5:00 PM"],
    ["the shift's end on a Monday", worker(), "2026-03-09T17:00:00Z", "Next shift", "Tue 9:00 AM"],
    ["Saturday", worker(), "2026-03-14T12:00:00Z", "Next shift", "Mon 9:00 AM"],
    [
      "a night shift still running after midnight",
      worker({ shift: { start: "22:00", end: "06:00" } }),
      "2026-03-10T03:00:00Z",
      "Shift ends",
      "6:00 AM",
    ],
    [
      "a night shift started on Friday runs into Saturday",
      worker({ shift: { start: "22:00", end: "06:00" } }),
      "2026-03-14T05:00:00Z",
      "Shift ends",
      "6:00 AM",
    ],
    ["no work days at all", worker({ workDays: [] }), "2026-03-10T08:00:00Z", "Next shift", "None scheduled"],
    ["only Sundays", worker({ workDays: [6] }), "2026-03-10T08:00:00Z", "Next shift", "Sun 9:00 AM"],
    // In Tokyo (+9) 2026-03-13 23:00 UTC is already Saturday 08:00.
    ["the zone's own calendar", worker({ timezone: "Asia/Tokyo" }), "2026-03-13T23:00:00Z", "Next shift", "Mon 9:00 AM"],
    // Across the date line, Kiritimati (+14) is a day ahead of Pago Pago (-11).
    ["a day ahead across the date line", worker({ timezone: "Pacific/Kiritimati" }), "2026-03-13T20:00:00Z", "Next shift", "Mon 9:00 AM"],
    ["a day behind across the date line", worker({ timezone: "Pacific/Pago_Pago" }), "2026-03-13T20:00:00Z", "Shift ends", "5:00 PM"],
  ])("%s", (_name, w, now, label, value) => {
    expect(shiftTile(w, at(now))).toEqual({ label, value });
  });

  it("ends a shift on the day clocks go forward at the new offset", () => {
    const interval = shiftInterval("2026-03-08", { start: "01:00", end: "09:00" }, "America/New_York");
    expect(new Date(interval.start).toISOString()).toBe("2026-03-08T06:00:00.000Z");
    expect(new Date(interval.end).toISOString()).toBe("2026-03-08T13:00:00.000Z");
    expect(interval.end - interval.start).toBe(7 * 3_600_000);
  });

  it("keeps the end no earlier than the start when the end falls in a repeated hour", () => {
    // 01:00 to 01:30 on the night clocks go back: the start reads the later 01:00, the end the later 01:30.
    const interval = shiftInterval("2026-11-01", { start: "01:00", end: "01:30" }, "America/New_York");
    expect(interval.end).toBeGreaterThanOrEqual(interval.start);
  });
});
