import { afterEach, describe, expect, it, vi } from "vitest";
import { browserBridge, forgetBrowserSecrets } from "./browserBridge";
import { isDesktopShell, nativeBridge, resetNativeBridgeForTests, shellGlobalName } from "./index";
import { makeShellBridge } from "./shellBridge";
import type { Invoke, NativeBridge, TrackingSettings } from "./types";

const settings: TrackingSettings = { on: true, idle_limit_min: 5, reading_grace_min: 3, apps: true, activity: false };

// Every operation, how it is called, and the command and argument object it must send.
const calls: [keyof NativeBridge, unknown[], string, Record<string, unknown>][] = [
  ["discardObservations", [], "discard_observations", {}],
  ["setSessionState", [true, false], "set_session_state", { resolved: true, clocked_in: false }],
  ["takeObservations", [], "take_observations", {}],
  ["setTracking", [settings], "set_tracking", { ...settings }],
  ["captureScreenshot", [], "capture_screenshot", {}],
  ["readFile", ["/shots/1-2.webp"], "read_file", { path: "/shots/1-2.webp" }],
  ["deleteFile", ["/shots/1-2.webp"], "delete_file", { path: "/shots/1-2.webp" }],
  ["secretGet", ["k"], "secret_get", { key: "k" }],
  ["secretSet", ["k", "v"], "secret_set", { key: "k", value: "v" }],
  ["secretDelete", ["k"], "secret_delete", { key: "k" }],
  ["openCameraSettings", [], "open_camera_settings", {}],
  ["setTrayState", [true], "set_tray_state", { on: true }],
  ["autostartGet", [], "autostart_get", {}],
  ["autostartSet", [false], "autostart_set", { on: false }],
  ["fitPopover", [412.5], "fit_popover", { height: 412.5 }],
  ["hideOnBlurGet", [], "hide_on_blur_get", {}],
  ["hideOnBlurSet", [true], "hide_on_blur_set", { on: true }],
  ["hidePopover", [], "hide_popover", {}],
  ["updateReady", [], "update_ready", {}],
  ["installUpdate", [], "install_update", {}],
];

function recordingInvoke(reply: unknown = null) {
  const sent: { command: string; args: unknown; rest: unknown[] }[] = [];
  const invoke: Invoke = async (command, args, ...rest) => {
    sent.push({ command, args, rest });
    return command === "read_file" ? [1, 2] : reply;
  };
  return { invoke, sent };
}

describe("shell bridge", () => {
  it("has one operation per command", () => {
    expect(Object.keys(makeShellBridge(recordingInvoke().invoke)).sort()).toEqual(calls.map(([m]) => m).sort());
  });

  it.each(calls)("%s sends %s with exactly its keys and no options", async (method, args, command, expected) => {
    const { invoke, sent } = recordingInvoke();
    const bridge = makeShellBridge(invoke);
    await (bridge[method] as (...a: unknown[]) => Promise<unknown>)(...args);
    expect(sent).toHaveLength(1);
    expect(sent[0]!.command).toBe(command);
    expect(sent[0]!.args).toStrictEqual(expected);
    expect(sent[0]!.rest).toEqual([]);
  });

  it("hands replies on unchanged", async () => {
    const batch = { changes: [{ at: "2024-01-01T00:00:00.000Z", status: "idle" }], samples: [] };
    const bridge = makeShellBridge(async () => batch);
    expect(await bridge.takeObservations()).toBe(batch);
  });

  it("sends a copy of the tracking settings", async () => {
    let received: Record<string, unknown> | undefined;
    const bridge = makeShellBridge(async (_c, args) => {
      received = args;
      return null;
    });
    const mine = { ...settings, extra: 1 } as TrackingSettings;
    await bridge.setTracking(mine);
    mine.on = false;
    mine.idle_limit_min = 99;
    expect(received).toStrictEqual({ ...settings });
  });

  it.each([
    ["a list of numbers", [0, 255, 7, 128]],
    ["an ArrayBuffer", new Uint8Array([0, 255, 7, 128]).buffer],
    ["a typed array", new Uint8Array([0, 255, 7, 128])],
    ["base64 text", "AP8HgA=="],
  ])("readFile turns %s into a byte array", async (_name, reply) => {
    const bytes = await makeShellBridge(async () => reply).readFile("/p");
    expect(bytes).toBeInstanceOf(Uint8Array);
    expect(Array.from(bytes)).toEqual([0, 255, 7, 128]);
  });

  it("rejects with the command's error text itself", async () => {
    const bridge = makeShellBridge(async () => {
      throw "corrupt_secret";
    });
    await expect(bridge.secretGet("k")).rejects.toBe("corrupt_secret");
  });
});

describe("browser bridge", () => {
  afterEach(() => forgetBrowserSecrets());

  it("answers without a native side", async () => {
    expect(await browserBridge.takeObservations()).toEqual({ changes: [], samples: [] });
    expect(await browserBridge.autostartGet()).toBe(true);
    expect(await browserBridge.hideOnBlurGet()).toBe(true);
    expect(await browserBridge.updateReady()).toBeNull();
    expect(await browserBridge.readFile("/x")).toEqual(new Uint8Array(0));
    expect(await browserBridge.setTracking(settings)).toBeUndefined();
    await expect(browserBridge.captureScreenshot()).rejects.toThrow(new Error("no_screen"));
  });

  it("has the same operations as the shell bridge", () => {
    expect(Object.keys(browserBridge).sort()).toEqual(calls.map(([m]) => m).sort());
  });

  it("keeps secrets in memory only, until the page is loaded again", async () => {
    const before = localStorage.length;
    expect(await browserBridge.secretGet("sb-x-auth-token")).toBeNull();
    await browserBridge.secretSet("sb-x-auth-token", " value ");
    expect(await browserBridge.secretGet("sb-x-auth-token")).toBe(" value ");
    expect(localStorage.length).toBe(before);
    await browserBridge.secretDelete("sb-x-auth-token");
    expect(await browserBridge.secretGet("sb-x-auth-token")).toBeNull();
    await browserBridge.secretSet("k", "v");
    forgetBrowserSecrets();
    expect(await browserBridge.secretGet("k")).toBeNull();
  });
});

describe("nativeBridge", () => {
  afterEach(() => {
    delete (window as unknown as Record<string, unknown>)[shellGlobalName];
    resetNativeBridgeForTests();
  });

  it("is the browser bridge outside the shell", async () => {
    expect(isDesktopShell()).toBe(false);
    expect(await nativeBridge()).toBe(browserBridge);
  });

  it("decides once, loading the shell bridge a single time", async () => {
    const invoke = vi.fn(async (command: string, args: unknown) => (command === "autostart_get" ? false : args));
    (window as unknown as Record<string, unknown>)[shellGlobalName] = { invoke };
    expect(isDesktopShell()).toBe(true);
    const first = nativeBridge();
    const second = nativeBridge();
    expect(second).toBe(first);
    const bridge = await first;
    expect(bridge).not.toBe(browserBridge);
    expect(await bridge.autostartGet()).toBe(false);
    expect(invoke).toHaveBeenCalledWith("autostart_get", {}, undefined);
    delete (window as unknown as Record<string, unknown>)[shellGlobalName];
    expect(nativeBridge()).toBe(first);
  });

  it.each([
    ["a bare text", "path_not_allowed"],
    ["an Error", new Error("path_not_allowed")],
  ])("passes on the shell's rejection given as %s as the text itself", async (_name, reason) => {
    (window as unknown as Record<string, unknown>)[shellGlobalName] = {
      invoke: async () => {
        throw reason;
      },
    };
    const bridge = await nativeBridge();
    await expect(bridge.readFile("/etc/passwd")).rejects.toBe("path_not_allowed");
  });
});
