import type { ReactNode } from "react";

export interface SettingRowProps {
  label: ReactNode;
  detail?: ReactNode;
  children?: ReactNode;
}

export function SettingRow({ label, detail, children }: SettingRowProps) {
  return (
    <div className="flex items-center gap-3 py-2.5">
      <div className="min-w-0 flex-1">
        <div className="text-[13px] leading-[18px] font-medium text-ink">{label}</div>
        {detail != null && <div className="text-xs text-ink-3">{detail}</div>}
      </div>
      {children}
    </div>
  );
}
