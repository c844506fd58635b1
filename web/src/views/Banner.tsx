import type { ReactNode } from "react";
import { Info, X } from "lucide-react";
import { cn } from "../format/cn";

export type BannerTone = "info" | "warn" | "good";

const tones: Record<BannerTone, string> = {
  info: "bg-ink/5 text-ink-2",
  warn: "bg-st-idle/15 text-st-idle-ink",
  good: "bg-st-working/10 text-st-working-ink",
};

export interface BannerProps {
  tone?: BannerTone;
  icon?: ReactNode;
  children: ReactNode;
  onDismiss?: () => void;
}

export function Banner({ tone = "info", icon, children, onDismiss }: BannerProps) {
  return (
    <div
      role="status"
      aria-live="polite"
      data-tone={tone}
      className={cn("flex animate-banner-in items-center gap-2 rounded-xl px-3 py-2.5 text-[12.5px] leading-[18px]", tones[tone])}
    >
      <span className="flex shrink-0 [&_svg]:size-4" aria-hidden="true">
        {icon ?? <Info />}
      </span>
      <span className="min-w-0 flex-1">{children}</span>
      {onDismiss && (
        <button
          type="button"
          aria-label="Dismiss"
          onClick={onDismiss}
          className="-my-1 -mr-1 flex size-6 shrink-0 items-center justify-center rounded-md opacity-70 outline-none transition-[opacity,background-color] duration-150 hover:bg-black/5 hover:opacity-100 focus-visible:opacity-100 focus-visible:ring-2 focus-visible:ring-ring/50"
        >
          <X className="size-3.5" />
        </button>
      )}
    </div>
  );
}
