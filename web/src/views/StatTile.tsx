export function StatTile({ label, value }: { label: string; value: string }) {
  return (
    <div className="min-w-0 rounded-xl bg-card px-3 py-2.5 ring-1 ring-hairline">
      <div className="text-[11px] leading-4 font-medium text-ink-3">{label}</div>
      <div className="truncate text-[15px] leading-[22px] font-semibold tracking-[-0.01em] text-ink tabular-nums">{value}</div>
    </div>
  );
}
