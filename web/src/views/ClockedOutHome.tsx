import { LogIn } from "lucide-react";
import { Avatar } from "../format/Avatar";
import { formatDurationHm } from "../format/duration";
import { greetingFor } from "../format/greeting";
import { todayTotalMs } from "../format/day";
import { planAllows } from "../format/plan";
import { shiftTile } from "../format/shift";
import { formatClockTime } from "../format/zone";
import { Button } from "./Button";
import { NoticeBanner } from "./NoticeBanner";
import { StatTile } from "./StatTile";
import type { CardProps } from "./cardProps";

export type HomeProps = Pick<CardProps, "config" | "worker" | "live" | "now" | "notice" | "dismissNotice">;

export function ClockedOutHome({ config, worker, live, now, notice, dismissNotice, clockIn }: HomeProps & Pick<CardProps, "clockIn">) {
  const zone = worker.timezone;
  const last = live.timeline.at(-1);
  const second = planAllows(config.plan, "schedules")
    ? shiftTile(worker, now)
    : {
        label: "Clocked out at",
        value: last?.status === "clockedout" ? formatClockTime(last.start, zone) : "Not yet",
      };
  return (
    <div className="flex flex-col gap-3.5">
      <div className="flex items-center gap-3 pt-1">
        <Avatar worker={worker} size={42} status="clockedout" decorative />
        <div className="min-w-0 flex-1">
          <p className="truncate text-[15px] leading-5 font-semibold tracking-[-0.01em]">
            {greetingFor(now, zone)}, {worker.firstName}
          </p>
          <p className="truncate text-xs text-ink-2">{worker.email}</p>
        </div>
      </div>
      <div className="grid grid-cols-2 gap-2">
        <StatTile label="Today" value={formatDurationHm(todayTotalMs(live, now))} />
        <StatTile label={second.label} value={second.value} />
      </div>
      <NoticeBanner notice={notice} liveStatus={live.status} plan={config.plan} zone={zone} dismissNotice={dismissNotice} />
      <Button autoFocus className="h-12 w-full rounded-xl text-[15px]" onClick={() => void clockIn()}>
        <LogIn className="size-[18px]" />
        Clock in
      </Button>
      <p className="text-center text-xs text-ink-3">
        {config.plan === "free"
          ? "Only your clock-in and clock-out times are recorded."
          : "Tracking starts when you clock in and stops when you clock out."}
      </p>
    </div>
  );
}
