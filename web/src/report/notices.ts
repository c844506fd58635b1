/** The popover's banner records, raised by the clock-out and the report loop. */
export type Notice =
  | { kind: "clocked-out"; workedMs: number }
  | { kind: "auto-out"; at: number }
  | { kind: "auto-in"; at: number };

export const offlineClockOutText =
  "You're offline. Your clock-out is saved and will be sent when you're back online.";
export const updateWaitsText = "Update ready, installs when you clock out";
export const noConnectionText = "No connection. Try again in a moment.";
export const signInAgainNote = "Sign in again with the code we email you.";
export const badCodeText = "That code didn't work. Check it and try again.";
