// E-mail one-time-code sign-in as the hosted authentication service speaks it.
import { newId, newOtpCode, newRefreshToken, signAccessToken, verifyAccessToken } from "./tokens.mjs";

export class Auth {
  constructor(world, { tokenLifetimeS = 3600, fixedCode = null, log = console.log } = {}) {
    this.world = world;
    this.tokenLifetimeS = tokenLifetimeS;
    this.fixedCode = fixedCode;
    this.log = log;
    this.codes = new Map(); // email -> { code, expires }
    this.refreshTokens = new Map(); // token -> { user_id, session_id }
  }

  nowS() {
    return Math.floor(this.world.now() / 1000);
  }

  requestCode(email) {
    const user = this.world.userFor(email);
    const code = this.fixedCode ?? newOtpCode();
    this.codes.set(user.email, { code, expires: this.world.now() + 3_600_000 });
    this.log(`sign-in code for ${user.email}: ${code}`);
    return code;
  }

  lastCode(email) {
    return this.codes.get(String(email).trim().toLowerCase())?.code ?? null;
  }

  /** The session for a right code, or null; a code works once. */
  verify(email, token) {
    const key = String(email ?? "").trim().toLowerCase();
    const entry = this.codes.get(key);
    if (!entry || entry.code !== String(token ?? "").trim() || entry.expires < this.world.now()) return null;
    this.codes.delete(key);
    const user = this.world.users.get(key);
    user.last_sign_in_at = new Date(this.world.now()).toISOString();
    return this.session(user, newId());
  }

  refresh(refreshToken) {
    const entry = this.refreshTokens.get(refreshToken);
    if (!entry) return null;
    this.refreshTokens.delete(refreshToken);
    const user = [...this.world.users.values()].find((u) => u.id === entry.user_id);
    return user ? this.session(user, entry.session_id) : null;
  }

  signOut(sessionId) {
    for (const [token, entry] of this.refreshTokens) if (entry.session_id === sessionId) this.refreshTokens.delete(token);
  }

  session(user, sessionId) {
    const iat = this.nowS();
    const exp = iat + this.tokenLifetimeS;
    const access_token = signAccessToken({
      aud: "authenticated",
      exp,
      iat,
      sub: user.id,
      email: user.email,
      role: "authenticated",
      session_id: sessionId,
      is_anonymous: false,
      aal: "aal1",
      amr: [{ method: "otp", timestamp: iat }],
    });
    const refresh_token = newRefreshToken();
    this.refreshTokens.set(refresh_token, { user_id: user.id, session_id: sessionId });
    return {
      access_token,
      token_type: "bearer",
      expires_in: this.tokenLifetimeS,
      expires_at: exp,
      refresh_token,
      user: userRecord(user),
    };
  }

  /** The user behind a bearer token: { user }, { anonymous }, or { error }. */
  bearer(header, publishableKey) {
    const match = /^Bearer\s+(.+)$/i.exec(header ?? "");
    if (!match || match[1] === publishableKey) return { anonymous: true };
    const checked = verifyAccessToken(match[1], this.nowS());
    if (checked.error) return { error: checked.error };
    const user = [...this.world.users.values()].find((u) => u.id === checked.claims.sub);
    if (!user) return { error: "User from sub claim in JWT does not exist" };
    return { user, claims: checked.claims };
  }
}

export function userRecord(user) {
  return {
    id: user.id,
    aud: "authenticated",
    role: "authenticated",
    email: user.email,
    email_confirmed_at: user.verified ? user.created_at : null,
    phone: "",
    confirmed_at: user.verified ? user.created_at : null,
    last_sign_in_at: user.last_sign_in_at ?? null,
    app_metadata: { provider: "email", providers: ["email"] },
    user_metadata: {},
    identities: [],
    created_at: user.created_at,
    updated_at: user.created_at,
    is_anonymous: false,
  };
}
