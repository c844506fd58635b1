import { hourIn } from "./zone";

export type Greeting = "Working late" | "Good morning" | "Good afternoon" | "Good evening";

export function greetingFor(instant: number, zone: string): Greeting {
  const hour = hourIn(instant, zone);
  if (hour < 5) return "Working late";
  if (hour < 12) return "Good morning";
  if (hour < 18) return "Good afternoon";
  return "Good evening";
}
