// The development backend inside the test's own process, so that its clock is
// the test's (fake) clock: days, clock-outs and worked time agree with the
// page's time however far a test moves it. Injected delays therefore pass
// only when the test advances its timers.
import { devBackendHandle, type DevBackend } from "../test/devBackend";

interface DevBackendModule {
  createDevBackend(options: Record<string, unknown>): {
    listen(port?: number, host?: string): Promise<string>;
    close(): Promise<void>;
  };
}

export async function startInProcessBackend(options: Record<string, unknown> = {}): Promise<DevBackend> {
  // @ts-expect-error plain JavaScript without declarations
  const module = (await import("../../../tools/dev-backend/server.mjs")) as DevBackendModule;
  const server = module.createDevBackend({ quiet: true, ...options });
  const url = await server.listen(0, "127.0.0.1");
  return devBackendHandle(url, () => server.close());
}
