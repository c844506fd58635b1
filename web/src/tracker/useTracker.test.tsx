import { act, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { describe, expect, it } from "vitest";
import { memoryQueueStore, ReportQueue } from "../queue";
import { SharedStorage } from "../test-support/pageHarness";
import { dayCommands, scriptedBridge } from "../test-support/scriptedBridge";
import type { AuthPort } from "./auth";
import { TrackerController } from "./controller";
import { useTracker } from "./useTracker";

function signedOutAuth(): AuthPort {
  return {
    getSession: async () => ({ session: null, error: null }),
    signInWithOtp: async () => ({ error: { message: "Email rate limit exceeded" } }),
    verifyOtp: async () => ({ user: null, error: { message: "expired" } }),
    onAuthStateChange: () => () => {},
    signOutLocal: async () => {},
    startAutoRefresh: async () => {},
    stopAutoRefresh: async () => {},
    accessToken: async () => null,
  };
}

function Probe({ make }: { make: () => TrackerController }) {
  const tracker = useTracker(make);
  return (
    <p>
      {tracker.phase} {tracker.view} {tracker.live.status}
    </p>
  );
}

describe("useTracker", () => {
  it("binds the controller's state and re-renders when it changes", async () => {
    const native = scriptedBridge(dayCommands());
    const controller = new TrackerController({
      bridge: async () => native.bridge,
      rpc: async () => ({ data: null, error: { message: "offline" } }),
      auth: signedOutAuth(),
      storage: new SharedStorage().view(),
      queue: new ReportQueue(memoryQueueStore()),
      notify: () => {},
      origin: "http://127.0.0.1:1",
      authStorageKey: "sb-test-auth-token",
    });
    render(
      <StrictMode>
        <Probe make={() => controller} />
      </StrictMode>,
    );
    expect(screen.getByText("loading home clockedout")).toBeInTheDocument();
    await act(() => controller.idle());
    expect(screen.getByText("signed-out home clockedout")).toBeInTheDocument();
    act(() => controller.getSnapshot().setView("settings"));
    expect(screen.getByText("signed-out settings clockedout")).toBeInTheDocument();
    expect(await controller.getSnapshot().sendCode("a@b.co")).toBe("Email rate limit exceeded");
    expect(native.unexpected).toEqual([]);
  });
});
