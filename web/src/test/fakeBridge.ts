// A bridge for unit tests: one handler per command, answering through the
// same argument objects the shell receives. A command without a handler
// fails the call, so a test notices native calls it did not expect.
import { makeShellBridge } from "../bridge/shellBridge";
import type { NativeBridge } from "../bridge/types";

export type CommandHandler = (args: Record<string, unknown>) => unknown;

export interface FakeBridge {
  bridge: NativeBridge;
  /** Every command sent, in order, with its argument object. */
  calls: { command: string; args: Record<string, unknown> }[];
  handlers: Record<string, CommandHandler>;
}

export function fakeBridge(handlers: Record<string, CommandHandler> = {}): FakeBridge {
  const fake: FakeBridge = {
    calls: [],
    handlers,
    bridge: makeShellBridge(async (command, args = {}) => {
      fake.calls.push({ command, args });
      const handler = fake.handlers[command];
      if (!handler) throw `unexpected command ${command}`;
      return handler(args);
    }),
  };
  return fake;
}

/** Handlers of the three secret commands over a map the test can inspect. */
export function secretHandlers(secrets = new Map<string, string>()): Record<string, CommandHandler> {
  return {
    secret_get: ({ key }) => secrets.get(key as string) ?? null,
    secret_set: ({ key, value }) => {
      secrets.set(key as string, value as string);
      return null;
    },
    secret_delete: ({ key }) => {
      secrets.delete(key as string);
      return null;
    },
  };
}
