import { StatusDot } from "./StatusDot";
import { StatusTable, type StatusKey } from "./status";
import { cn } from "./cn";

export type PillSize = "xs" | "sm" | "md";

const PillLook: Readonly<Record<PillSize, string>> = {
  xs: "h-5 px-1.5 text-[11px]",
  sm: "h-6 px-2 text-xs",
  md: "h-7 px-2.5 text-[13px]",
};

export interface StatusPillProps {
  status: StatusKey;
  size?: PillSize;
  pulse?: boolean;
  className?: string;
}

export function StatusPill({ status, size = "sm", pulse = false, className }: StatusPillProps) {
  const entry = StatusTable[status];
  return (
    <span
      className={cn(
        "inline-flex items-center gap-1.5 whitespace-nowrap rounded-full font-medium leading-none",
        PillLook[size],
        className,
      )}
      style={{ background: `color-mix(in oklch, ${entry.dot} ${entry.tint}%, transparent)`, color: entry.ink }}
    >
      <StatusDot status={status} size={size === "md" ? "md" : "sm"} pulse={pulse} />
      {entry.label}
    </span>
  );
}
