// Placeholder until the popover views land.
export function TrackerRoot() {
  return <main className="p-4 text-sm">Tavelin</main>;
}
