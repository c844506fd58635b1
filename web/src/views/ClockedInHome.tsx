import { useEffect, useRef, useState } from "react";
import { formatDurationHm, formatTimer } from "../format/duration";
import { sessionStart, todayTotalMs } from "../format/day";
import { planAllows } from "../format/plan";
import { shiftTile } from "../format/shift";
import { displayStatus } from "../format/status";
import { StatusPill } from "../format/StatusPill";
import { formatClockTime } from "../format/zone";
import { Banner } from "./Banner";
import { Button } from "./Button";
import { NoticeBanner } from "./NoticeBanner";
import { StatTile } from "./StatTile";
import type { HomeProps } from "./ClockedOutHome";
import type { CardProps } from "./cardProps";

export function ClockedInHome({ config, worker, live, now, notice, dismissNotice, clockOut }: HomeProps & Pick<CardProps, "clockOut">) {
  const [confirming, setConfirming] = useState(false);
  const clockOutButton = useRef<HTMLButtonElement>(null);
  const backFromConfirm = useRef(false);
  const zone = worker.timezone;
  const start = sessionStart(live);
  const total = formatDurationHm(todayTotalMs(live, now));
  const shown = displayStatus(config.plan, live.status);
  const second = planAllows(config.plan, "schedules")
    ? shiftTile(worker, now)
    : { label: "Clocked in at", value: formatClockTime(live.timeline[0]?.start ?? live.clockedInAt ?? live.since, zone) };

  // Keyboard users who step back from the confirmation land on the button they came from.
  useEffect(() => {
    if (!confirming && backFromConfirm.current) {
      backFromConfirm.current = false;
      clockOutButton.current?.focus();
    }
  }, [confirming]);

  return (
    <div className="flex flex-col gap-3.5">
      <div className="flex items-center justify-between pt-1">
        <StatusPill status={shown} size="sm" pulse />
        <span className="text-xs text-ink-3 tabular-nums">Since {formatClockTime(start, zone)}</span>
      </div>
      <div className="text-center">
        <div
          role="timer"
          aria-label="Time this session"
          className="text-[46px] leading-none font-semibold tracking-[-0.045em] text-ink tabular-nums"
        >
          {formatTimer(now - start)}
        </div>
        <div className="mt-1.5 text-xs text-ink-3">This session</div>
      </div>
      <div className="grid grid-cols-2 gap-2">
        <StatTile label="Today" value={total} />
        <StatTile label={second.label} value={second.value} />
      </div>
      {shown === "idle" && (
        <Banner tone="warn">No keyboard or mouse for a while, so your status is Idle. Move the mouse to carry on.</Banner>
      )}
      <NoticeBanner notice={notice} liveStatus={live.status} plan={config.plan} zone={zone} dismissNotice={dismissNotice} />
      {confirming ? (
        <div role="group" aria-label="Confirm clock out" className="animate-zoom-in rounded-xl bg-card p-3 ring-1 ring-hairline">
          <p className="text-[13px] text-ink">
            Clock out now? You've tracked <span className="font-semibold tabular-nums">{total}</span> today.
          </p>
          <div className="mt-2.5 grid grid-cols-2 gap-2">
            <Button
              variant="outline"
              autoFocus
              onClick={() => {
                backFromConfirm.current = true;
                setConfirming(false);
              }}
            >
              Keep working
            </Button>
            <Button variant="secondary" onClick={() => void clockOut()}>
              Clock out
            </Button>
          </div>
        </div>
      ) : (
        <Button ref={clockOutButton} variant="outline" className="h-11 w-full rounded-xl text-sm" onClick={() => setConfirming(true)}>
          Clock out
        </Button>
      )}
    </div>
  );
}
