const SIDE = 840.91;

/** The product's square mark: a rounded orange square with a white clock glyph. */
export function ProductMark({ size = 20, className }: { size?: number; className?: string }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox={`0 0 ${SIDE} ${SIDE}`}
      aria-hidden="true"
      focusable="false"
      className={className}
    >
      <rect width={SIDE} height={SIDE} rx={192} fill="#F76B15" />
      <circle cx={420.45} cy={420.45} r={230} fill="none" stroke="#fff" strokeWidth={70} />
      <path d="M420.45 290v140l90 70" fill="none" stroke="#fff" strokeWidth={70} strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}
