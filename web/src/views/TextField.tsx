import type { InputHTMLAttributes } from "react";
import { cn } from "../format/cn";

export interface TextFieldProps extends InputHTMLAttributes<HTMLInputElement> {
  label: string;
}

export function TextField({ label, className, type = "text", ...rest }: TextFieldProps) {
  return (
    <input
      type={type}
      aria-label={label}
      className={cn(
        "h-10 w-full rounded-[8px] border border-hairline-strong bg-card px-3 text-[13px] text-ink outline-none",
        "placeholder:text-ink-3 focus-visible:ring-2 focus-visible:ring-ring/50",
        className,
      )}
      {...rest}
    />
  );
}

/** The line under a field that says what went wrong. */
export function ErrorLine({ children }: { children: string | null | undefined }) {
  if (!children) return null;
  return (
    <p role="alert" className="text-[12.5px] leading-[18px] text-st-suspicious-ink">
      {children}
    </p>
  );
}
