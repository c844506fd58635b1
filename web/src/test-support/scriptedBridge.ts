import { bridgeOperations, type NativeBridge } from "../bridge/types";

type Handler<K extends keyof NativeBridge> = (
  ...args: Parameters<NativeBridge[K]>
) => Awaited<ReturnType<NativeBridge[K]>> | ReturnType<NativeBridge[K]>;

/** One handler per command the test expects; every other command fails. */
export type BridgeScript = { [K in keyof NativeBridge]?: Handler<K> };

export interface BridgeCall {
  name: keyof NativeBridge;
  args: unknown[];
}

export const commandNames = bridgeOperations;

export interface ScriptedBridge {
  bridge: NativeBridge;
  script: BridgeScript;
  calls: BridgeCall[];
  /** Commands that were called without a handler. */
  unexpected: string[];
  callsOf<K extends keyof NativeBridge>(name: K): Parameters<NativeBridge[K]>[];
  names(): string[];
  /** While true, every command hangs, as the native side of a page that was closed. */
  frozen: boolean;
}

export function scriptedBridge(script: BridgeScript): ScriptedBridge {
  const scripted: ScriptedBridge = {
    bridge: {} as NativeBridge,
    script,
    calls: [],
    unexpected: [],
    frozen: false,
    callsOf: (name) => scripted.calls.filter((call) => call.name === name).map((call) => call.args) as never,
    names: () => scripted.calls.map((call) => call.name),
  };
  for (const name of commandNames) {
    (scripted.bridge as unknown as Record<string, unknown>)[name] = async (...args: unknown[]) => {
      if (scripted.frozen) return new Promise(() => {});
      scripted.calls.push({ name, args });
      const handler = scripted.script[name] as ((...a: unknown[]) => unknown) | undefined;
      if (!handler) {
        scripted.unexpected.push(name);
        throw new Error(`unscripted command ${name}`);
      }
      return handler(...args);
    };
  }
  return scripted;
}

/** The commands every flow of the worker's day sends, answered as a quiet native side does. */
export function dayCommands(secrets: Map<string, string> = new Map()): BridgeScript {
  return {
    setSessionState: () => null,
    discardObservations: () => null,
    setTrayState: () => null,
    setTracking: () => null,
    takeObservations: () => ({ changes: [], samples: [] }),
    autostartGet: () => true,
    hideOnBlurGet: () => true,
    updateReady: () => null,
    secretGet: (key) => secrets.get(key) ?? null,
    secretSet: (key, value) => {
      secrets.set(key, value);
      return null;
    },
    secretDelete: (key) => {
      secrets.delete(key);
      return null;
    },
  };
}
