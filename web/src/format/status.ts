export type StatusKey = "working" | "idle" | "meeting" | "clockedin" | "clockedout";

export interface StatusStyle {
  label: string;
  /** The dot colour, a CSS custom property. */
  dot: string;
  /** The text colour, a CSS custom property. */
  ink: string;
  /** The dot colour's share in the pill's background, in percent. */
  tint: number;
  pulses: boolean;
}

function style(key: StatusKey, label: string, tint: number, pulses = false): StatusStyle {
  return { label, dot: `var(--st-${key})`, ink: `var(--st-${key}-ink)`, tint, pulses };
}

export const StatusTable: Readonly<Record<StatusKey, StatusStyle>> = Object.freeze({
  working: style("working", "Working", 12, true),
  idle: style("idle", "Idle", 15),
  meeting: style("meeting", "In a meeting", 12),
  clockedin: style("clockedin", "Clocked in", 12),
  clockedout: style("clockedout", "Clocked out", 15),
});

/** The status the popover shows for a live status under a plan. */
export function displayStatus(plan: string | null | undefined, live: string): StatusKey {
  if (live === "clockedout") return "clockedout";
  if (plan === "free") return "clockedin";
  if (live === "idle") return "idle";
  if (live === "meeting") return "meeting";
  return "working";
}
