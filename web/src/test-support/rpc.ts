import type { SupabaseClient } from "@supabase/supabase-js";

/** `callRpc` over a given client: tests open several pages, each with its own client. */
export async function callRpcWith(client: SupabaseClient, name: string, params: Record<string, unknown>) {
  const reply = await client.rpc(name, params);
  return { data: (reply.data ?? null) as unknown, error: (reply.error ?? null) as { message: string } | null };
}
