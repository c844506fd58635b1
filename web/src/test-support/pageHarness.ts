// One page of the tracker in a test: a controller over a scripted native
// bridge, a backend client speaking to the development backend over real
// HTTP, and local storage that outlives the page. Closing a page freezes
// everything it holds, as a killed web process would, so a restart can be
// simulated by opening a new page over the same storage and secrets.
import type { SupabaseClient } from "@supabase/supabase-js";
import { callRpcWith } from "./rpc";
import { createBackendClient } from "../backend";
import { queueStore, ReportQueue } from "../queue";
import { supabaseAuth, type AuthPort, type SupabaseAuthLike } from "../tracker/auth";
import { TrackerController } from "../tracker/controller";
import type { DevBackend } from "../test/devBackend";
import { dayCommands, scriptedBridge, type BridgeScript, type ScriptedBridge } from "./scriptedBridge";

/** Storage shared by the pages of one test; each page writes through its own view. */
export class SharedStorage {
  readonly map = new Map<string, string>();
  view(): PageStorage {
    return new PageStorage(this.map);
  }
}

export class PageStorage implements Storage {
  frozen = false;
  constructor(private readonly map: Map<string, string>) {}
  get length(): number {
    return this.map.size;
  }
  clear(): void {
    if (!this.frozen) this.map.clear();
  }
  getItem(key: string): string | null {
    return this.map.get(key) ?? null;
  }
  key(index: number): string | null {
    return [...this.map.keys()][index] ?? null;
  }
  removeItem(key: string): void {
    if (!this.frozen) this.map.delete(key);
  }
  setItem(key: string, value: string): void {
    if (!this.frozen) this.map.set(key, String(value));
  }
}

export interface RpcEntry {
  name: string;
  params: Record<string, unknown>;
  at: number;
}

export interface PageOptions {
  backend: DevBackend;
  storage: SharedStorage;
  secrets: Map<string, string>;
  /** Handlers beyond (or replacing) the quiet day commands. */
  script?: BridgeScript;
  /** Wraps the page's fetch, for dropped or delayed requests. */
  fetch?: typeof fetch;
  random?: () => number;
  hidden?: () => boolean;
  /** Replaces the client's authentication, for failures the real store cannot produce cleanly. */
  auth?: (real: AuthPort) => AuthPort;
}

// Every page of a test makes its own client over the same storage key, which
// the library warns about; tests open several pages on purpose.
const plainWarn = console.warn.bind(console);
console.warn = (...args: unknown[]) => {
  if (typeof args[0] === "string" && args[0].includes("Multiple GoTrueClient instances")) return;
  plainWarn(...args);
};

export interface Page {
  controller: TrackerController;
  native: ScriptedBridge;
  storage: PageStorage;
  client: SupabaseClient;
  queue: ReportQueue;
  notes: string[];
  warnings: string[];
  rpcs: RpcEntry[];
  rpcsOf(name: string): RpcEntry[];
  /** Advances fake time step by step, letting real HTTP settle after each step. */
  run(ms: number, step?: number): Promise<void>;
  settle(): Promise<void>;
  close(): void;
}

export function openPage(options: PageOptions): Page {
  const native = scriptedBridge({ ...dayCommands(options.secrets), ...options.script });
  const storage = options.storage.view();
  let open = true;
  const pageFetch: typeof fetch = (input, init) => {
    if (!open) return new Promise(() => {});
    return (options.fetch ?? fetch)(input, init);
  };
  const client = createBackendClient({
    backendUrl: options.backend.url,
    publishableKey: options.backend.key,
    bridge: async () => native.bridge,
    fetch: pageFetch,
  });
  const rpcs: RpcEntry[] = [];
  const notes: string[] = [];
  const warnings: string[] = [];
  const queue = new ReportQueue(queueStore("tavelin-queue", storage));
  const controller = new TrackerController({
    bridge: async () => native.bridge,
    rpc: (name, params) => {
      rpcs.push({ name, params, at: Date.now() });
      return callRpcWith(client, name, params);
    },
    auth: (options.auth ?? ((real) => real))(supabaseAuth(client.auth as unknown as SupabaseAuthLike)),
    storage,
    queue,
    notify: (text) => notes.push(text),
    origin: options.backend.url,
    authStorageKey: `sb-127-auth-token`,
    fetch: pageFetch,
    warn: (text) => warnings.push(text),
    ...(options.random ? { random: options.random } : {}),
    page: { hidden: options.hidden ?? (() => false), onWake: () => () => {} },
  });
  const settle = async () => {
    // Real HTTP answers arrive between fake-timer steps; wait until no flow waits.
    await controller.idle();
  };
  return {
    controller,
    native,
    storage,
    client,
    queue,
    notes,
    warnings,
    rpcs,
    rpcsOf: (name) => rpcs.filter((entry) => entry.name === name),
    settle,
    async run(ms, step = 1_000) {
      const { vi } = await import("vitest");
      for (let done = 0; done < ms; done += step) {
        await vi.advanceTimersByTimeAsync(Math.min(step, ms - done));
        await settle();
      }
    },
    close() {
      open = false;
      controller.stop();
      native.frozen = true;
      storage.frozen = true;
      void client.auth.stopAutoRefresh();
    },
  };
}

/** Signs the address in with a throwaway client, leaving its session in `secrets`. */
export async function signInAs(backend: DevBackend, secrets: Map<string, string>, email: string): Promise<string> {
  const native = scriptedBridge(dayCommands(secrets));
  const client = createBackendClient({ backendUrl: backend.url, publishableKey: backend.key, bridge: async () => native.bridge });
  const sent = await client.auth.signInWithOtp({ email });
  if (sent.error) throw new Error(sent.error.message);
  const verified = await client.auth.verifyOtp({ email, token: await backend.otp(email), type: "email" });
  if (verified.error || !verified.data.user) throw new Error(verified.error?.message ?? "no user");
  await client.auth.stopAutoRefresh();
  return verified.data.user.id;
}
