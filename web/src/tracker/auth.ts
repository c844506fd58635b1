/** The parts of the backend's authentication that the worker's day relies on. */

export interface AuthUser {
  id: string;
  email?: string | null;
}

export interface AuthSession {
  access_token: string;
  user: AuthUser;
}

export interface AuthError {
  message: string;
  /** The HTTP status of a failed request, when there was one. */
  status?: number;
}

export type AuthEvent = "SIGNED_IN" | "SIGNED_OUT" | (string & {});

export interface AuthPort {
  getSession(): Promise<{ session: AuthSession | null; error: AuthError | null }>;
  signInWithOtp(email: string): Promise<{ error: AuthError | null }>;
  verifyOtp(email: string, code: string): Promise<{ user: AuthUser | null; error: AuthError | null }>;
  /** Subscribes to session events; gives the unsubscribe operation. */
  onAuthStateChange(callback: (event: AuthEvent, session: AuthSession | null) => void): () => void;
  /** Signs out on this device only. */
  signOutLocal(): Promise<void>;
  startAutoRefresh(): Promise<void>;
  stopAutoRefresh(): Promise<void>;
  /** The access token as the client holds it now, or null without a session. */
  accessToken(): Promise<string | null>;
}

/** The structural part of the hosted backend's client that `supabaseAuth` uses. */
export interface SupabaseAuthLike {
  getSession(): Promise<{ data: { session: AuthSession | null }; error: AuthError | null }>;
  signInWithOtp(credentials: { email: string }): Promise<{ error: AuthError | null }>;
  verifyOtp(params: { email: string; token: string; type: "email" }): Promise<{
    data: { user: AuthUser | null };
    error: AuthError | null;
  }>;
  onAuthStateChange(callback: (event: string, session: AuthSession | null) => void): {
    data: { subscription: { unsubscribe(): void } };
  };
  signOut(options: { scope: "local" }): Promise<{ error: AuthError | null }>;
  startAutoRefresh(): Promise<void>;
  stopAutoRefresh(): Promise<void>;
}

export function supabaseAuth(auth: SupabaseAuthLike): AuthPort {
  return {
    async getSession() {
      const { data, error } = await auth.getSession();
      return { session: data?.session ?? null, error: error ?? null };
    },
    async signInWithOtp(email) {
      const { error } = await auth.signInWithOtp({ email });
      return { error: error ?? null };
    },
    async verifyOtp(email, code) {
      const { data, error } = await auth.verifyOtp({ email, token: code, type: "email" });
      return { user: data?.user ?? null, error: error ?? null };
    },
    onAuthStateChange(callback) {
      const { data } = auth.onAuthStateChange((event, session) => callback(event, session));
      return () => data.subscription.unsubscribe();
    },
    async signOutLocal() {
      try {
        await auth.signOut({ scope: "local" });
      } catch {
        // Signing out locally must not fail the worker's sign-out.
      }
    },
    startAutoRefresh: () => auth.startAutoRefresh(),
    stopAutoRefresh: () => auth.stopAutoRefresh(),
    async accessToken() {
      const { data } = await auth.getSession();
      return data?.session?.access_token ?? null;
    },
  };
}
