import { ChevronRight } from "lucide-react";
import { frontEndVersion } from "../backend/constants";
import { planAllows } from "../format/plan";
import { Button } from "./Button";
import { SettingRow } from "./SettingRow";
import { Switch } from "./Switch";
import type { CardProps } from "./cardProps";

export type SettingsPanelProps = Pick<
  CardProps,
  | "config"
  | "worker"
  | "startAtLogin"
  | "setStartAtLogin"
  | "hideOnBlur"
  | "setHideOnBlur"
  | "updateVersion"
  | "updateNow"
  | "setView"
  | "signOut"
>;

export function SettingsPanel(props: SettingsPanelProps) {
  const { config, worker, updateVersion } = props;
  return (
    <div className="divide-y divide-black/6">
      <SettingRow label="Camera" detail={`Not used by ${config.company_name}`}>
        <span className="text-xs font-medium text-ink-3">Off</span>
      </SettingRow>
      <SettingRow label="Start when I sign in to Windows">
        <Switch
          label="Start Tavelin when I sign in"
          checked={props.startAtLogin}
          onCheckedChange={(on) => void props.setStartAtLogin(on)}
        />
      </SettingRow>
      <SettingRow
        label="Hide when I click away"
        detail={props.hideOnBlur ? undefined : "Stays open until you press Esc or click the tray icon"}
      >
        <Switch
          label="Hide Tavelin when I click away"
          checked={props.hideOnBlur}
          onCheckedChange={(on) => void props.setHideOnBlur(on)}
        />
      </SettingRow>
      <button
        type="button"
        onClick={() => props.setView("about")}
        className="flex w-full items-center gap-3 py-2.5 text-left outline-none focus-visible:ring-2 focus-visible:ring-ring/50"
      >
        <span className="min-w-0 flex-1">
          <span className="block text-[13px] leading-[18px] font-medium text-ink">What Tavelin records</span>
          <span className="block text-xs text-ink-3">
            {planAllows(config.plan, "screenshots")
              ? "Time, apps, activity and screenshots"
              : "Your clock-in and clock-out times"}
          </span>
        </span>
        <ChevronRight className="size-4 shrink-0 text-ink-3" />
      </button>
      {updateVersion != null ? (
        <SettingRow label="Version" detail="Update ready, installs when you clock out">
          <Button variant="outline" size="xs" onClick={() => void props.updateNow()}>
            Update
          </Button>
        </SettingRow>
      ) : (
        <SettingRow label="Version" detail="Up to date">
          <span className="font-mono text-xs text-ink-2">{frontEndVersion}</span>
        </SettingRow>
      )}
      <SettingRow label={`Signed in to ${config.company_name}`} detail={worker.email}>
        <Button variant="outline" size="xs" onClick={() => void props.signOut()}>
          Sign out
        </Button>
      </SettingRow>
    </div>
  );
}
