export { formatDurationHm, formatTimer } from "./duration";
export {
  formatClockTime,
  shortWeekday,
  hourIn,
  wallClockOf,
  zoneOffsetMinutes,
  dateKeyOf,
  addDays,
  weekdayIndex,
  zonedWallTimeToUtc,
} from "./zone";
export { format12h, minuteOfDay, type WallTime } from "./wall";
export { greetingFor, type Greeting } from "./greeting";
export { todayTotalMs, sessionStart } from "./day";
export { StatusTable, displayStatus, type StatusKey, type StatusStyle } from "./status";
export { PlanFeatureTable, planAllows, type PlanKey, type PlanFeature } from "./plan";
export { shiftTile, shiftInterval, shiftOn, type Tile, type ShiftInterval } from "./shift";
export type { LiveDay, TimelineSegment, Shift, AvatarTraits, WorkerLike } from "./model";
export { StatusDot, type DotSize } from "./StatusDot";
export { StatusPill, type PillSize } from "./StatusPill";
export { ProductMark } from "./ProductMark";
export { Avatar } from "./Avatar";
export { cn } from "./cn";
