import { cn } from "../format/cn";

export interface SwitchProps {
  checked: boolean;
  onCheckedChange: (on: boolean) => void;
  label: string;
  disabled?: boolean;
  className?: string;
}

/** An on/off control; its pointer target reaches past the small track. */
export function Switch({ checked, onCheckedChange, label, disabled, className }: SwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      data-state={checked ? "checked" : "unchecked"}
      onClick={() => onCheckedChange(!checked)}
      className={cn(
        "relative inline-flex h-[18.4px] w-8 shrink-0 items-center rounded-full border border-transparent outline-none",
        "transition-colors duration-150 before:absolute before:-inset-x-3 before:-inset-y-2 before:content-['']",
        "focus-visible:ring-[3px] focus-visible:ring-ring/50 disabled:pointer-events-none disabled:opacity-50",
        checked ? "bg-primary" : "bg-input",
        className,
      )}
    >
      <span
        aria-hidden="true"
        className={cn(
          "pointer-events-none block size-4 rounded-full bg-white shadow-xs transition-transform duration-150",
          checked ? "translate-x-[calc(100%-2px)]" : "translate-x-0",
        )}
      />
    </button>
  );
}
