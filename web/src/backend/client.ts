import { createClient, type SupabaseClient, type SupportedStorage } from "@supabase/supabase-js";
import { nativeBridge, type NativeBridge } from "../bridge";
import { buildSettings } from "../config";
import type { BackendError, RpcResult } from "./types";

let overrides: Partial<BackendClientOptions> = {};

/** The session's key in the credential store: sb-<first host label>-auth-token. */
export function authStorageKey(backendUrl: string = overrides.backendUrl ?? buildSettings.backendUrl): string {
  const host = new URL(backendUrl).hostname;
  return `sb-${host.split(".")[0]}-auth-token`;
}

/** The client library's storage over the bridge's secrets; keys and values pass unchanged. */
export function secretStorage(bridge: () => Promise<NativeBridge>): SupportedStorage {
  return {
    getItem: async (key) => (await bridge()).secretGet(key),
    setItem: async (key, value) => {
      await (await bridge()).secretSet(key, value);
    },
    removeItem: async (key) => {
      await (await bridge()).secretDelete(key);
    },
  };
}

export interface BackendClientOptions {
  backendUrl: string;
  publishableKey: string;
  bridge: () => Promise<NativeBridge>;
  /** Node test runs without a WebSocket pass a stand-in constructor. */
  realtimeTransport?: unknown;
  fetch?: typeof fetch;
}

export function createBackendClient(options: BackendClientOptions): SupabaseClient {
  return createClient(options.backendUrl, options.publishableKey, {
    auth: {
      autoRefreshToken: true,
      persistSession: true,
      detectSessionInUrl: false,
      storageKey: authStorageKey(options.backendUrl),
      storage: secretStorage(options.bridge),
    },
    ...(options.fetch ? { global: { fetch: options.fetch } } : {}),
    ...(options.realtimeTransport
      ? { realtime: { transport: options.realtimeTransport as never } }
      : {}),
  });
}

let client: SupabaseClient | undefined;

/** The page's one backend client, created on first use. */
export function backendClient(): SupabaseClient {
  client ??= createBackendClient({
    backendUrl: buildSettings.backendUrl,
    publishableKey: buildSettings.publishableKey,
    bridge: nativeBridge,
    ...overrides,
  });
  return client;
}

/**
 * Tests only: drop the page's client so that the next backendClient() builds
 * a new one, optionally against another backend or bridge.
 */
export function resetBackendClientForTests(options: Partial<BackendClientOptions> = {}): void {
  client?.auth.stopAutoRefresh().catch(() => {});
  client = undefined;
  overrides = options;
}

/** Calls one remote procedure; failures the library throws reach the caller as rejections. */
export async function callRpc<T = unknown>(name: string, params: object = {}): Promise<RpcResult<T>> {
  const reply = await backendClient().rpc(name, params as Record<string, unknown>);
  return {
    data: (reply.data ?? null) as T | null,
    error: (reply.error ?? null) as BackendError | null,
  };
}
