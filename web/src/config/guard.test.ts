import { describe, expect, it, vi } from "vitest";
import { guardError, guardProductionSettings, isPublicHttps } from "./guard";

const good = "https://abc.supabase.co";

describe("production guard", () => {
  it.each([
    ["https://abc.supabase.co", true],
    ["https://app.tavelin.example:8443/path", true],
    ["https://localhost.example.com", true],
    ["https://10.0.0.1", true],
    ["http://abc.supabase.co", false],
    ["https://localhost", false],
    ["https://localhost:3000", false],
    ["https://127.0.0.1", false],
    ["https://[::1]:8443", false],
    ["tavelin://localhost", false],
    ["not a url", false],
    ["", false],
    [undefined, false],
  ])("%s passes: %s", (value, passes) => {
    expect(isPublicHttps(value)).toBe(passes);
    const check = () => guardProductionSettings(value, good);
    if (passes) expect(check).not.toThrow();
    else expect(check).toThrow(guardError);
  });

  it("checks the web application origin too", () => {
    expect(() => guardProductionSettings(good, "http://app.example.com")).toThrow(
      "Production requires public HTTPS Supabase and web URLs",
    );
    expect(() => guardProductionSettings(good, "https://app.example.com")).not.toThrow();
  });
});

describe("build settings at module load", () => {
  it.each([
    ["http://127.0.0.1:54321", "https://app.example.com", true],
    ["https://abc.supabase.co", "https://localhost", true],
    ["https://abc.supabase.co", "https://app.example.com", false],
  ])("a production build with %s and %s stops: %s", async (backend, web, stops) => {
    vi.resetModules();
    vi.stubEnv("MODE", "production");
    vi.stubEnv("VITE_BACKEND_URL", backend);
    vi.stubEnv("VITE_WEB_ORIGIN", web);
    vi.stubEnv("VITE_PUBLISHABLE_KEY", "sb_publishable_abcdefghijklmnopqrstuvwxyz01234");
    const load = import("./index");
    if (stops) await expect(load).rejects.toThrow(guardError);
    else expect((await load).buildSettings.backendUrl).toBe(backend);
    vi.unstubAllEnvs();
  });

  it("points development and test builds at the development backend", async () => {
    vi.resetModules();
    const { buildSettings, devBackendOrigin } = await import("./index");
    expect(buildSettings.backendUrl).toBe(devBackendOrigin);
    expect(buildSettings.webOrigin).toBe(devBackendOrigin);
    expect(buildSettings.publishableKey).toMatch(/^sb_publishable_[A-Za-z0-9_]{31}$/);
  });
});
