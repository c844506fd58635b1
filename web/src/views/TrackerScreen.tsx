import { useEffect, useLayoutEffect, useRef } from "react";
import { Toaster } from "sonner";
import type { NativeBridge } from "../bridge/types";
import type { TrackerResult } from "../tracker/types";
import { CompanyPanel } from "./CompanyPanel";
import { PanelFrame } from "./Frame";
import { OfflinePanel } from "./OfflinePanel";
import { PopoverCard } from "./PopoverCard";
import { SignInPanel } from "./SignInPanel";

export type PopoverBridge = () => Promise<Pick<NativeBridge, "fitPopover" | "hidePopover">>;

/** The 8 px padding above and below the measured box. */
const PADDING = 16;

export interface TrackerScreenProps {
  tracker: TrackerResult;
  bridge: PopoverBridge;
}

function quietly(work: () => Promise<unknown>): void {
  try {
    work().catch(() => {});
  } catch {
    // No native side: the page keeps whatever window size it has.
  }
}

/** The popover's page: one panel for the phase, the window kept as tall as it. */
export function TrackerScreen({ tracker, bridge }: TrackerScreenProps) {
  const box = useRef<HTMLDivElement>(null);
  const bridgeRef = useRef(bridge);
  bridgeRef.current = bridge;

  useLayoutEffect(() => {
    const element = box.current;
    if (!element) return;
    let last = -1;
    const fit = () => {
      const height = Math.ceil(element.getBoundingClientRect().height) + PADDING;
      if (height === last) return;
      last = height;
      quietly(() => bridgeRef.current().then((native) => native.fitPopover(height)));
    };
    fit();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(fit);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  useEffect(() => {
    // Capture phase, so that no field or control can keep Escape to itself.
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") quietly(() => bridgeRef.current().then((native) => native.hidePopover()));
    };
    document.addEventListener("keydown", onKey, true);
    return () => document.removeEventListener("keydown", onKey, true);
  }, []);

  return (
    <div className="flex h-full flex-col justify-end p-2">
      <Toaster position="top-center" offset={8} visibleToasts={3} toastOptions={{ className: "text-[13px]" }} />
      <div ref={box} data-testid="measured-box" className="flex max-h-[624px] shrink-0 flex-col">
        <Panel tracker={tracker} />
      </div>
    </div>
  );
}

function Panel({ tracker: t }: { tracker: TrackerResult }) {
  switch (t.phase) {
    case "offline":
      return <OfflinePanel pendingOut={t.pendingOut} failedRetries={t.failedRetries} signOut={t.signOut} />;
    case "loading":
      return <PanelFrame />;
    case "signed-out":
      return <SignInPanel loginNote={t.loginNote} sendCode={t.sendCode} verifyCode={t.verifyCode} />;
    case "no-company":
      return <CompanyPanel email={t.email} companies={[]} joinCompany={t.joinCompany} openCompany={t.openCompany} signOut={t.signOut} />;
    case "pick":
      return (
        <CompanyPanel email={t.email} companies={t.companies} joinCompany={t.joinCompany} openCompany={t.openCompany} signOut={t.signOut} />
      );
    case "ready":
      return t.config ? <PopoverCard {...t} config={t.config} /> : null;
    default:
      return null;
  }
}
