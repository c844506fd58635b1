// Loaded only inside the desktop shell (a dynamic import keeps it in its own
// chunk), so an ordinary browser never fetches it. It imports nothing, so
// loading it fetches this one small file; the global's name is repeated from
// shellGlobal.ts for that reason.
type ShellInvoke = (command: string, args: Record<string, unknown>, options?: unknown) => Promise<unknown>;

/** The shell's reply channel may reject with an Error or with the bare text; callers want the text. */
function rejectionText(reason: unknown): unknown {
  if (typeof reason === "string") return reason;
  if (reason && typeof reason === "object" && typeof (reason as { message?: unknown }).message === "string") {
    return (reason as { message: string }).message;
  }
  return reason;
}

export async function invoke(command: string, args: Record<string, unknown> = {}, options?: unknown): Promise<unknown> {
  const ipc = (window as unknown as { __TAVELIN__?: { invoke: ShellInvoke } }).__TAVELIN__;
  if (!ipc) throw "no desktop shell";
  try {
    return await ipc.invoke(command, args, options);
  } catch (reason) {
    throw rejectionText(reason);
  }
}
