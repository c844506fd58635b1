import { browserBridge } from "./browserBridge";
import { makeShellBridge } from "./shellBridge";
import { shellIpc } from "./shellGlobal";
import type { NativeBridge } from "./types";

export type * from "./types";
export { browserBridge } from "./browserBridge";
export { makeShellBridge } from "./shellBridge";
export { shellGlobalName } from "./shellGlobal";

/** True inside the desktop shell, which injects its IPC object into the page. */
export function isDesktopShell(): boolean {
  return shellIpc() !== undefined;
}

/** Loads the shell's core module on demand and builds the bridge over its invoke. */
export async function loadShellBridge(): Promise<NativeBridge> {
  const core = await import("./core");
  return makeShellBridge(core.invoke);
}

let chosen: Promise<NativeBridge> | undefined;

/** The bridge of this page, decided by the first call and kept for the page's life. */
export function nativeBridge(): Promise<NativeBridge> {
  chosen ??= isDesktopShell() ? loadShellBridge() : Promise.resolve(browserBridge);
  return chosen;
}

/** Tests only: forget the page's choice, as a reload would. */
export function resetNativeBridgeForTests(bridge?: NativeBridge): void {
  chosen = bridge ? Promise.resolve(bridge) : undefined;
}
