import { useEffect, useRef } from "react";
import { ArrowLeft, Settings, ShieldCheck } from "lucide-react";
import { ProductMark } from "../format/ProductMark";
import { cn } from "../format/cn";
import { Button } from "./Button";
import { ClockedInHome } from "./ClockedInHome";
import { ClockedOutHome } from "./ClockedOutHome";
import { AboutView, ConsentPanel, DeclinedView } from "./ConsentPanel";
import { FrameBody, FrameFooter, FrameHeader, FrameTitle, frameLook } from "./Frame";
import { SettingsPanel } from "./SettingsPanel";
import type { CardProps } from "./cardProps";

const titles: Partial<Record<string, string>> = { settings: "Settings", about: "What Tavelin records" };

/** The one view of the card's body for the current view and day. */
export function CardView(props: CardProps) {
  const clockedOut = props.live.status === "clockedout";
  let body: React.ReactNode;
  let key: string = props.view;
  switch (props.view) {
    case "consent":
      body = <ConsentPanel {...props} />;
      break;
    case "declined":
      body = <DeclinedView {...props} />;
      break;
    case "about":
      body = <AboutView {...props} />;
      break;
    case "settings":
      body = <SettingsPanel {...props} />;
      break;
    default:
      key = clockedOut ? "home-out" : "home-in";
      body = clockedOut ? <ClockedOutHome {...props} /> : <ClockedInHome {...props} />;
  }
  return (
    <div key={key} className="animate-fade-in">
      {body}
    </div>
  );
}

export function PopoverCard(props: CardProps) {
  const { view, setView, config } = props;
  const card = useRef<HTMLElement>(null);
  const clockedOut = props.live.status === "clockedout";
  const back = view === "settings" || view === "about";
  const toggle = view !== "consent" && view !== "declined";

  // Keep keyboard focus inside the popover when what it shows changes under it.
  useEffect(() => {
    const active = document.activeElement;
    if (!active || active === document.body) card.current?.focus({ preventScroll: true });
  }, [view, clockedOut]);

  return (
    <section
      ref={card}
      tabIndex={-1}
      aria-label="Tavelin timer"
      className={cn(frameLook, "animate-card-in outline-none")}
    >
      <FrameHeader>
        {back ? (
          <Button variant="ghost" size="icon-sm" aria-label="Back" className="-ml-1 text-ink-2" onClick={() => setView("home")}>
            <ArrowLeft />
          </Button>
        ) : (
          <ProductMark size={20} />
        )}
        <FrameTitle>{titles[view] ?? "Tavelin"}</FrameTitle>
      </FrameHeader>
      <FrameBody>
        <CardView {...props} />
      </FrameBody>
      <FrameFooter>
        <ShieldCheck className="size-3.5 shrink-0 text-ink-3" />
        <span className="min-w-0 flex-1 truncate">Signed in to {config.company_name}</span>
        {toggle && (
          <Button
            variant="ghost"
            size="icon-sm"
            className="text-ink-2"
            aria-label={view === "settings" ? "Close settings" : "Settings"}
            aria-pressed={view === "settings"}
            onClick={() => setView(view === "settings" ? "home" : "settings")}
          >
            <Settings />
          </Button>
        )}
      </FrameFooter>
    </section>
  );
}
