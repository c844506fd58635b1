import { StatusTable, type StatusKey } from "./status";
import { cn } from "./cn";

export type DotSize = "xs" | "sm" | "md" | "lg" | "xl";

export const DotPx: Readonly<Record<DotSize, number>> = { xs: 6, sm: 8, md: 10, lg: 12, xl: 14 };

export interface StatusDotProps {
  status: StatusKey;
  size?: DotSize;
  pulse?: boolean;
  ring?: boolean;
  label?: string;
  className?: string;
}

export function StatusDot({ status, size = "sm", pulse = false, ring = false, label, className }: StatusDotProps) {
  const entry = StatusTable[status];
  const px = DotPx[size];
  const pulsing = pulse && entry.pulses;
  return (
    <span
      role={label ? "img" : undefined}
      aria-label={label}
      aria-hidden={label ? undefined : true}
      data-status={status}
      data-pulsing={pulsing || undefined}
      className={cn("inline-block shrink-0 rounded-full", pulsing && "animate-status-pulse", className)}
      style={{
        width: px,
        height: px,
        background: entry.dot,
        boxShadow: ring && !pulsing ? "0 0 0 2px var(--card)" : undefined,
      }}
    />
  );
}
