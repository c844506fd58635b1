import type { ButtonHTMLAttributes } from "react";
import { cn } from "../format/cn";

export type ButtonVariant = "default" | "secondary" | "outline" | "ghost";
export type ButtonSize = "default" | "xs" | "icon-sm";

const base =
  "relative inline-flex shrink-0 items-center justify-center whitespace-nowrap rounded-[8px] border border-transparent " +
  "text-sm font-medium outline-none select-none transition-[background-color,box-shadow,transform,color,filter] " +
  "duration-150 ease-out active:scale-[.98] focus-visible:ring-[3px] focus-visible:ring-ring/45 " +
  "disabled:pointer-events-none disabled:opacity-50 [&_svg]:pointer-events-none [&_svg]:shrink-0 " +
  "[&_svg:not([class*='size-'])]:size-4";

const variants: Record<ButtonVariant, string> = {
  default:
    "bg-linear-to-b from-[#EF6505] to-[#D64C08] font-semibold text-on-brand " +
    "shadow-[inset_0_1px_0_rgb(255_255_255/.22),0_1px_2px_rgb(120_45_5/.28)] hover:brightness-105 " +
    "focus-visible:ring-offset-2 focus-visible:ring-offset-[#F9F9F9]",
  secondary: "bg-ink text-canvas shadow-xs hover:bg-ink/88",
  outline: "border-hairline-strong bg-card text-ink shadow-xs hover:bg-hover",
  ghost: "text-ink-2 hover:bg-hover hover:text-ink",
};

const sizes: Record<ButtonSize, string> = {
  default: "h-9 gap-1.5 px-3.5",
  xs: "h-7 gap-1 rounded-[7px] px-2.5 text-xs [&_svg:not([class*='size-'])]:size-3.5",
  "icon-sm": "size-8",
};

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  ref?: React.Ref<HTMLButtonElement>;
}

export function Button({ variant = "default", size = "default", type = "button", className, ...rest }: ButtonProps) {
  return <button type={type} className={cn(base, variants[variant], sizes[size], className)} {...rest} />;
}
