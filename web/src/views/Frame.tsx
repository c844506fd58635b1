import type { ReactNode, Ref } from "react";
import { ProductMark } from "../format/ProductMark";
import { cn } from "../format/cn";

// The window-like look shared by the plain panels and the popover card.
export const frameLook =
  "flex min-h-0 flex-col overflow-hidden rounded-[10px] border border-black/8 bg-[#F9F9F9] text-ink " +
  "shadow-[0_12px_40px_rgb(0_0_0/.22),0_2px_6px_rgb(0_0_0/.08)]";

export function FrameHeader({ children }: { children: ReactNode }) {
  return <header className="flex h-11 shrink-0 items-center gap-2 px-3 pt-1">{children}</header>;
}

export function FrameTitle({ children }: { children: ReactNode }) {
  return <h1 className="min-w-0 truncate text-sm font-semibold tracking-[-0.01em]">{children}</h1>;
}

export function FrameBody({ children }: { children: ReactNode }) {
  return <div className="min-h-0 overflow-y-auto px-4 pt-1 pb-4">{children}</div>;
}

export function FrameFooter({ children }: { children: ReactNode }) {
  return (
    <footer className="flex h-11 shrink-0 items-center gap-2 border-t border-black/6 bg-[#F1F1F1] px-3 text-xs text-ink-2">
      {children}
    </footer>
  );
}

export interface PanelFrameProps {
  children?: ReactNode;
  footer?: ReactNode;
  className?: string;
  ref?: Ref<HTMLElement>;
}

/** The plain window frame of the panels shown before a company is open. */
export function PanelFrame({ children, footer, className, ref }: PanelFrameProps) {
  return (
    <section ref={ref} aria-label="Tavelin" className={cn(frameLook, "animate-fade-in", className)}>
      <FrameHeader>
        <ProductMark size={20} />
        <FrameTitle>Tavelin</FrameTitle>
      </FrameHeader>
      <FrameBody>{children}</FrameBody>
      {footer != null && <FrameFooter>{footer}</FrameFooter>}
    </section>
  );
}

export function PanelHeading({ children }: { children: ReactNode }) {
  return <h2 className="text-base font-semibold tracking-[-0.015em]">{children}</h2>;
}
