// Access tokens are real HS256 JWTs so that the client library can read
// their claims; the secret lives only in this process.
import { createHmac, randomBytes, randomUUID, timingSafeEqual } from "node:crypto";

const secret = randomBytes(32);

const b64url = (buffer) => Buffer.from(buffer).toString("base64url");

export function signAccessToken(claims) {
  const header = b64url(JSON.stringify({ alg: "HS256", typ: "JWT" }));
  const payload = b64url(JSON.stringify(claims));
  const signature = createHmac("sha256", secret).update(`${header}.${payload}`).digest("base64url");
  return `${header}.${payload}.${signature}`;
}

/** The claims of a token signed here, or a reason why it is refused. */
export function verifyAccessToken(token, nowSeconds) {
  const parts = typeof token === "string" ? token.split(".") : [];
  if (parts.length !== 3) return { error: "invalid JWT" };
  const expected = createHmac("sha256", secret).update(`${parts[0]}.${parts[1]}`).digest();
  const given = Buffer.from(parts[2], "base64url");
  if (given.length !== expected.length || !timingSafeEqual(given, expected)) return { error: "invalid JWT" };
  let claims;
  try {
    claims = JSON.parse(Buffer.from(parts[1], "base64url").toString("utf8"));
  } catch {
    return { error: "invalid JWT" };
  }
  if (typeof claims.exp === "number" && claims.exp <= nowSeconds) return { error: "JWT expired" };
  return { claims };
}

export const newRefreshToken = () => randomBytes(24).toString("base64url");
export const newId = () => randomUUID();

/** Six digits, drawn without bias. */
export function newOtpCode() {
  return String(randomBytes(4).readUInt32BE(0) % 1_000_000).padStart(6, "0");
}
