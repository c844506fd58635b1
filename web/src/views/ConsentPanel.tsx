import { Check, CirclePause } from "lucide-react";
import { Button } from "./Button";
import { RecordsList } from "./RecordsList";
import type { CardProps } from "./cardProps";

export function ConsentPanel({ config, setView, agree }: Pick<CardProps, "config" | "setView" | "agree">) {
  return (
    <div>
      <h2 className="text-base font-semibold tracking-[-0.015em]">Before you start</h2>
      <p className="mt-1 text-[13px] leading-snug text-ink-2">
        {config.company_name} uses Tavelin to track work time. Here is exactly what it sees.
      </p>
      <div className="mt-3">
        <RecordsList plan={config.plan} />
      </div>
      <p className="mt-2.5 text-[11.5px] text-ink-3">You will see this once. Read it again any time in Settings.</p>
      <div className="mt-3 grid grid-cols-2 gap-2">
        <Button variant="outline" className="h-10" onClick={() => setView("declined")}>
          Not now
        </Button>
        <Button className="h-10" onClick={() => void agree()}>
          <Check />
          I agree
        </Button>
      </div>
    </div>
  );
}

export function DeclinedView({ setView }: Pick<CardProps, "setView">) {
  return (
    <div className="flex flex-col items-center py-4 text-center">
      <span className="flex size-11 items-center justify-center rounded-full bg-ink/6 text-ink-2">
        <CirclePause className="size-5" />
      </span>
      <h2 className="mt-3 text-[15px] font-semibold">No problem</h2>
      <p className="mt-1 max-w-[250px] text-[13px] text-ink-2">
        Nothing is tracked and nothing was sent. You can clock in once you agree.
      </p>
      <Button variant="outline" className="mt-4" onClick={() => setView("consent")}>
        Read it again
      </Button>
    </div>
  );
}

export function AboutView({ config }: Pick<CardProps, "config">) {
  return (
    <div>
      <RecordsList plan={config.plan} />
      <p className="mt-3 text-xs text-ink-3">You agreed to this when you installed Tavelin.</p>
    </div>
  );
}
