import { describe, expect, it } from "vitest";
import { formatDurationHm, formatTimer } from "./duration";
import { format12h, minuteOfDay } from "./wall";
import { greetingFor } from "./greeting";
import { todayTotalMs, sessionStart } from "./day";
import { displayStatus } from "./status";
import { planAllows, type PlanFeature } from "./plan";
import { addDays, dateKeyOf, formatClockTime, weekdayIndex, zoneOffsetMinutes, zonedWallTimeToUtc } from "./zone";
import type { LiveDay } from "./model";

// The platform may put a narrow no-break space before AM/PM; compare on plain spaces.
const plain = (s: string) => s.replace(/[\u202f\u00a0]/g, " ");
const iso = (t: number) => new Date(t).toISOString();
const at = (text: string) => Date.parse(text);

describe("durations", () => {
  it.each([
    [0, "0h 00m"],
    [59_999, "0h 00m"],
    [60_000, "0h 01m"],
    [27_720_000, "7h 42m"],
    [162_000_000, "45h 00m"],
    [-5_000, "0h 00m"],
  ])("formatDurationHm(%d) is %s", (ms, text) => expect(formatDurationHm(ms)).toBe(text));

  it.each([
    [0, "00:00:00"],
    [999, "00:00:00"],
    [3_723_000, "01:02:03"],
    [86_399_000, "23:59:59"],
    [360_000_000, "100:00:00"],
    [-1, "00:00:00"],
  ])("formatTimer(%d) is %s", (ms, text) => expect(formatTimer(ms)).toBe(text));
});

describe("wall times", () => {
  it.each([
    ["09:00", "9:00 AM"],
    ["17:00", "5:00 PM"],
    ["00:30", "12:30 AM"],
    ["00:00", "12:00 AM"],
    ["12:00", "12:00 PM"],
    ["23:59", "11:59 PM"],
  ])("format12h(%s) is %s", (wall, text) => expect(format12h(wall)).toBe(text));

  it("counts minutes of the day", () => {
    expect(minuteOfDay("00:00")).toBe(0);
    expect(minuteOfDay("17:45")).toBe(1065);
  });
});

describe("clock times and greetings in the worker's zone", () => {
  it.each([
    ["2026-01-15T14:05:00Z", "America/New_York", "9:05 AM"],
    ["2026-01-15T14:05:00Z", "Asia/Tokyo", "11:05 PM"],
    ["2026-01-15T12:30:00Z", "UTC", "12:30 PM"],
    // Across the date line: the same instant is 1:05 AM on Jan 16 in Kiritimati and 3:05 AM on Jan 15 in Pago Pago.
    ["2026-01-15T11:05:00Z", "Pacific/Kiritimati", "1:05 AM"],
    ["2026-01-15T14:05:00Z", "Pacific/Pago_Pago", "3:05 AM"],
  ])("%s in %s reads %s", (instant, zone, text) => expect(plain(formatClockTime(at(instant), zone))).toBe(text));

  it.each([
    ["2026-01-15T00:00:00Z", "Working late"],
    ["2026-01-15T04:59:59Z", "Working late"],
    ["2026-01-15T05:00:00Z", "Good morning"],
    ["2026-01-15T11:59:00Z", "Good morning"],
    ["2026-01-15T12:00:00Z", "Good afternoon"],
    ["2026-01-15T18:00:00Z", "Good evening"],
    ["2026-01-15T23:59:00Z", "Good evening"],
  ])("greeting at %s UTC is %s", (instant, greeting) => expect(greetingFor(at(instant), "UTC")).toBe(greeting));

  it("takes the greeting's hour from the zone, not the machine", () => {
    // 20:00 UTC is 9 AM the next day in Auckland (summer, +13).
    expect(greetingFor(at("2026-01-15T20:00:00Z"), "Pacific/Auckland")).toBe("Good morning");
  });
});

describe("date keys and zone offsets", () => {
  it("dates an instant by the zone's calendar across the date line", () => {
    const t = at("2026-01-15T11:05:00Z");
    expect(dateKeyOf(t, "Pacific/Kiritimati")).toBe("2026-01-16");
    expect(dateKeyOf(t, "Pacific/Pago_Pago")).toBe("2026-01-15");
    expect(zoneOffsetMinutes(t, "Pacific/Kiritimati")).toBe(14 * 60);
    expect(zoneOffsetMinutes(t, "Pacific/Pago_Pago")).toBe(-11 * 60);
    expect(zoneOffsetMinutes(t, "Asia/Kolkata")).toBe(330);
  });

  it("adds days by the calendar and numbers weekdays from Monday", () => {
    expect(addDays("2026-02-28", 1)).toBe("2026-03-01");
    expect(addDays("2028-02-28", 1)).toBe("2028-02-29");
    expect(addDays("2026-01-01", -1)).toBe("2025-12-31");
    expect(weekdayIndex("2026-03-09")).toBe(0); // a Monday
    expect(weekdayIndex("2026-03-08")).toBe(6); // a Sunday
  });

  it.each([
    ["fixed offset", "2026-06-01", "09:00", "Asia/Kolkata", "2026-06-01T03:30:00.000Z"],
    ["UTC", "2026-06-01", "09:00", "UTC", "2026-06-01T09:00:00.000Z"],
    ["ahead of UTC into the previous day", "2026-06-01", "02:00", "Pacific/Kiritimati", "2026-05-31T12:00:00.000Z"],
    ["behind UTC into the next day", "2026-06-01", "20:00", "Pacific/Pago_Pago", "2026-06-02T07:00:00.000Z"],
    ["New York winter", "2026-01-15", "09:00", "America/New_York", "2026-01-15T14:00:00.000Z"],
    ["New York summer", "2026-07-15", "09:00", "America/New_York", "2026-07-15T13:00:00.000Z"],
    ["gap when clocks go forward", "2026-03-08", "02:30", "America/New_York", "2026-03-08T07:30:00.000Z"],
    ["repeat when clocks go back takes the later", "2026-11-01", "01:30", "America/New_York", "2026-11-01T06:30:00.000Z"],
    ["just after the change", "2026-03-08", "03:00", "America/New_York", "2026-03-08T07:00:00.000Z"],
    ["Berlin gap", "2026-03-29", "02:15", "Europe/Berlin", "2026-03-29T01:15:00.000Z"],
    ["Berlin repeat", "2026-10-25", "02:15", "Europe/Berlin", "2026-10-25T01:15:00.000Z"],
    ["Lord Howe half-hour change", "2026-04-05", "01:45", "Australia/Lord_Howe", "2026-04-04T15:15:00.000Z"],
  ])("zonedWallTimeToUtc: %s", (_name, key, wall, zone, expected) => {
    expect(iso(zonedWallTimeToUtc(key, minuteOfDay(wall), zone))).toBe(expected);
  });
});

describe("today's total and the session start", () => {
  const base: LiveDay = { status: "working", since: 0, timeline: [], clockedInAt: null };
  const seg = (status: string, start: number, end: number | null) => ({ status, start, end });

  it("adds every segment but clocked-out ones, the open one up to now", () => {
    const live = { ...base, timeline: [seg("working", 0, 1_000), seg("clockedout", 1_000, 5_000), seg("idle", 5_000, null)] };
    expect(todayTotalMs(live, 8_000)).toBe(4_000);
    // A segment ending before it starts adds nothing rather than subtracting.
    expect(todayTotalMs({ ...base, timeline: [seg("working", 10, 5)] }, 100)).toBe(0);
    expect(todayTotalMs(base, 100)).toBe(0);
  });

  it.each([
    ["the segment after the last clock-out", [seg("working", 1, 2), seg("clockedout", 2, 3), seg("working", 3, 4), seg("idle", 4, null)], 3],
    ["since when the timeline ends clocked out", [seg("working", 1, 2), seg("clockedout", 2, null)], 99],
    ["the first segment without a clock-out", [seg("working", 1, 2), seg("idle", 2, null)], 1],
  ])("sessionStart takes %s", (_name, timeline, start) => {
    expect(sessionStart({ ...base, since: 99, timeline })).toBe(start);
  });

  it("falls back to clockedInAt, then since, without segments", () => {
    expect(sessionStart({ ...base, since: 99, clockedInAt: 50 })).toBe(50);
    expect(sessionStart({ ...base, since: 99 })).toBe(99);
  });
});

describe("shown status and plan features", () => {
  it.each([
    ["premium", "clockedout", "clockedout"],
    ["free", "clockedout", "clockedout"],
    ["free", "idle", "clockedin"],
    ["free", "working", "clockedin"],
    ["starter", "idle", "idle"],
    ["starter", "meeting", "meeting"],
    ["starter", "working", "working"],
    ["starter", "something-new", "working"],
    ["gold", "idle", "idle"],
    [null, "meeting", "meeting"],
  ] as const)("plan %s with live %s shows %s", (plan, live, shown) => expect(displayStatus(plan, live)).toBe(shown));

  const features: PlanFeature[] = ["screenshots", "idleDetection", "appsAndSites", "schedules"];
  it.each([
    ["free", [false, false, false, false]],
    ["starter", [true, true, true, false]],
    ["premium", [true, true, true, true]],
    ["gold", [false, false, false, false]],
    ["", [false, false, false, false]],
    ["toString", [false, false, false, false]],
    [null, [false, false, false, false]],
    [undefined, [false, false, false, false]],
  ] as const)("plan %s allows %j", (plan, allowed) => {
    expect(features.map((f) => planAllows(plan, f))).toEqual(allowed);
  });
});
