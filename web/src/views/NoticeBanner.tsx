import { Check, Info } from "lucide-react";
import type { Notice } from "../tracker/types";
import { formatDurationHm } from "../format/duration";
import { formatClockTime } from "../format/zone";
import { planAllows } from "../format/plan";
import { Banner } from "./Banner";

export interface NoticeBannerProps {
  notice: Notice | null;
  liveStatus: string;
  plan: string | null | undefined;
  zone: string;
  dismissNotice: () => void;
}

/** The held notice, shown only on the home that fits it. */
export function NoticeBanner({ notice, liveStatus, plan, zone, dismissNotice }: NoticeBannerProps) {
  if (!notice) return null;
  const clockedOut = liveStatus === "clockedout";
  const shifts = planAllows(plan, "schedules");
  switch (notice.kind) {
    case "clocked-out":
      if (!clockedOut) return null;
      return (
        <Banner tone="good" icon={<Check />} onDismiss={dismissNotice}>
          Clocked out after {formatDurationHm(notice.workedMs)}. Nice work today.
        </Banner>
      );
    case "auto-out": {
      if (!clockedOut) return null;
      const t = formatClockTime(notice.at, zone);
      return (
        <Banner tone="info" icon={<Info />} onDismiss={dismissNotice}>
          {shifts ? `Clocked out automatically at ${t}, outside your shift hours.` : `Clocked out at ${t}.`}
        </Banner>
      );
    }
    case "auto-in": {
      if (clockedOut) return null;
      const t = formatClockTime(notice.at, zone);
      return (
        <Banner tone="info" icon={<Info />} onDismiss={dismissNotice}>
          {shifts ? `Your shift started, so Tavelin clocked you in at ${t}.` : `Clocked in at ${t}.`}
        </Banner>
      );
    }
    default:
      return null;
  }
}
