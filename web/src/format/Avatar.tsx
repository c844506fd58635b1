import { useId } from "react";
import { StatusDot, DotPx, type DotSize } from "./StatusDot";
import type { AvatarTraits } from "./model";
import type { StatusKey } from "./status";
import { cn } from "./cn";

export interface AvatarProps {
  worker: { name: string; avatar: AvatarTraits };
  size?: number;
  status?: StatusKey | null;
  decorative?: boolean;
  className?: string;
}

function dotSizeFor(avatarPx: number): DotSize {
  if (avatarPx <= 28) return "sm";
  if (avatarPx <= 40) return "md";
  if (avatarPx <= 64) return "lg";
  return "xl";
}

const EYE = "#2A211C";

/** The worker's portrait, drawn on a 64 by 64 grid, with an optional status dot. */
export function Avatar({ worker, size = 36, status = null, decorative = false, className }: AvatarProps) {
  const clip = useId();
  const { skin, hairColor, shirtColor, hairStyle } = worker.avatar;
  const dotSize = dotSizeFor(size);
  const push = -DotPx[dotSize] * 0.08;
  return (
    <span
      className={cn("relative inline-block shrink-0", className)}
      style={{ width: size, height: size }}
      role={decorative ? undefined : "img"}
      aria-label={decorative ? undefined : worker.name}
      aria-hidden={decorative || undefined}
    >
      <svg width={size} height={size} viewBox="0 0 64 64" aria-hidden="true" focusable="false" className="block">
        <defs>
          <clipPath id={clip}>
            <circle cx="32" cy="32" r="32" />
          </clipPath>
        </defs>
        <g clipPath={`url(#${clip})`}>
          <rect width="64" height="64" style={{ fill: `color-mix(in oklch, ${shirtColor} 16%, var(--sunken))` }} />
          {/* shoulders with a faint sheen */}
          <path d="M6 66c0-11 9-18 20-19h12c11 1 20 8 20 19z" fill={shirtColor} />
          <path d="M10 60c2-6 8-10 15-11l-2 6c-5 1-9 3-13 5z" fill="#fff" opacity=".06" />
          {/* neck, the shadow under the chin and the collar opening */}
          <path d="M26 40h12v8l-6 6-6-6z" fill={skin} />
          <path d="M26 41h12v3c-4 2-8 2-12 0z" fill="#000" opacity=".08" />
          <path d="M24.5 47l7.5 8 7.5-8" fill="none" stroke={shirtColor} strokeWidth="2" strokeLinejoin="round" />
          {/* ears and head */}
          <ellipse cx="19.5" cy="29" rx="3" ry="4" fill={skin} />
          <ellipse cx="44.5" cy="29" rx="3" ry="4" fill={skin} />
          <ellipse cx="32" cy="28" rx="12.5" ry="14" fill={skin} />
          {/* eyes with highlights */}
          <circle cx="27" cy="29" r="1.8" fill={EYE} />
          <circle cx="37" cy="29" r="1.8" fill={EYE} />
          <circle cx="27.6" cy="28.4" r=".55" fill="#fff" />
          <circle cx="37.6" cy="28.4" r=".55" fill="#fff" />
          {/* cheeks and smile */}
          <ellipse cx="24" cy="33.5" rx="2.4" ry="1.5" fill="#F2786E" opacity=".22" />
          <ellipse cx="40" cy="33.5" rx="2.4" ry="1.5" fill="#F2786E" opacity=".22" />
          <path d="M28.5 35.2q3.5 3 7 0" fill="none" stroke={EYE} strokeWidth="1.3" strokeLinecap="round" />
          {/* short hair over the top of the head */}
          {hairStyle !== "none" && (
            <path
              d="M19.3 27c-.6-8.5 5-14.5 12.7-14.5S45.3 18.5 44.7 27c-1.3-3.6-3.5-6-6.5-7-3.2 2.2-8.5 3.2-14 2.8-2.4 1-4 2.4-4.9 4.2z"
              fill={hairColor}
            />
          )}
        </g>
        <circle cx="32" cy="32" r="31.5" fill="none" style={{ stroke: "color-mix(in oklch, var(--ink) 6%, transparent)" }} />
      </svg>
      {status && (
        <span className="absolute" style={{ right: push, bottom: push, lineHeight: 0 }}>
          <StatusDot status={status} size={dotSize} ring />
        </span>
      )}
    </span>
  );
}
