export const guardError = "Production requires public HTTPS Supabase and web URLs";

const privateHosts = new Set(["localhost", "127.0.0.1", "[::1]"]);

/** True when the text is an https URL whose host is not a loopback name. */
export function isPublicHttps(value: string | undefined): boolean {
  if (!value) return false;
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    return false;
  }
  return url.protocol === "https:" && !privateHosts.has(url.hostname);
}

/** Throws the guard's error unless both settings are public https URLs. */
export function guardProductionSettings(backendUrl: string | undefined, webOrigin: string | undefined): void {
  for (const value of [backendUrl, webOrigin]) {
    if (!isPublicHttps(value)) throw new Error(guardError);
  }
}
