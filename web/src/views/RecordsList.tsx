import type { ComponentType } from "react";
import { Activity, AppWindow, Check, Clock, Images, Keyboard, MicOff, Moon, X } from "lucide-react";
import { planAllows, type PlanFeature } from "../format/plan";
import { cn } from "../format/cn";

type Icon = ComponentType<{ className?: string }>;

export interface RecordItem {
  icon: Icon;
  title: string;
  text: string;
}

const recorded: { feature: PlanFeature | null; item: RecordItem }[] = [
  { feature: null, item: { icon: Clock, title: "Work time", text: "Clock-in and clock-out times" } },
  { feature: "appsAndSites", item: { icon: AppWindow, title: "Apps and sites", text: "Only while you are clocked in" } },
  { feature: "idleDetection", item: { icon: Activity, title: "Activity level", text: "How much you type and click, never what" } },
  { feature: "screenshots", item: { icon: Images, title: "Screenshots at random times", text: "A few an hour, only while clocked in" } },
];

export const neverRecorded: readonly RecordItem[] = [
  { icon: Keyboard, title: "What you type", text: "No keystrokes are saved" },
  { icon: MicOff, title: "Your microphone", text: "No audio is ever recorded" },
  { icon: Moon, title: "Time off the clock", text: "Nothing after you clock out" },
];

/** What the company's plan lets Tavelin record, in the order shown. */
export function recordItemsForPlan(plan: string | null | undefined): RecordItem[] {
  return recorded.filter(({ feature }) => feature === null || planAllows(plan, feature)).map(({ item }) => item);
}

function Item({ item, isRecorded }: { item: RecordItem; isRecorded: boolean }) {
  const Glyph = item.icon;
  return (
    <li className="flex gap-2 py-[3px]">
      <span
        className={cn(
          "flex size-6 shrink-0 items-center justify-center rounded-[7px]",
          isRecorded ? "bg-st-working/12 text-st-working-ink" : "bg-ink/6 text-ink-2",
        )}
      >
        <Glyph className="size-3.5" />
      </span>
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-1.5 text-[12.5px] leading-[18px] font-medium text-ink">
          <span className="min-w-0 truncate">{item.title}</span>
          {isRecorded ? (
            <span role="img" aria-label="Recorded" className="flex text-st-working-ink">
              <Check className="size-3.5" />
            </span>
          ) : (
            <span role="img" aria-label="Never recorded" className="flex text-ink-3">
              <X className="size-3.5" />
            </span>
          )}
        </div>
        <div className="truncate text-[11.5px] leading-4 text-ink-2">{item.text}</div>
      </div>
    </li>
  );
}

/** The dense list of what is and what is never recorded. */
export function RecordsList({ plan }: { plan: string | null | undefined }) {
  return (
    <div className="flex flex-col gap-2">
      <section aria-label="What Tavelin records">
        <h3 className="eyebrow mb-1">What Tavelin records</h3>
        <ul>
          {recordItemsForPlan(plan).map((item) => (
            <Item key={item.title} item={item} isRecorded />
          ))}
        </ul>
        {plan === "free" && (
          <p className="mt-1 text-xs text-ink-3">Your company only uses the time clock. No screenshots, no app tracking.</p>
        )}
      </section>
      <section aria-label="What it never records">
        <h3 className="eyebrow mb-1">What it never records</h3>
        <ul>
          {neverRecorded.map((item) => (
            <Item key={item.title} item={item} isRecorded={false} />
          ))}
        </ul>
      </section>
    </div>
  );
}
