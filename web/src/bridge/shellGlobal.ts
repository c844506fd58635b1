import type { Invoke } from "./types";

/**
 * The name of the IPC object that the desktop shell injects into every page
 * it hosts, before any script of the page runs.
 */
export const shellGlobalName = "__TAVELIN__";

export interface ShellIpc {
  invoke: Invoke;
}

export function shellIpc(): ShellIpc | undefined {
  if (typeof window === "undefined") return undefined;
  const candidate = (window as unknown as Record<string, unknown>)[shellGlobalName];
  if (candidate && typeof (candidate as ShellIpc).invoke === "function") return candidate as ShellIpc;
  return undefined;
}
