import { afterEach, expect, it, vi } from "vitest";

vi.mock("./core", () => {
  throw new Error("core module missing");
});

afterEach(() => {
  delete (window as unknown as Record<string, unknown>).__TAVELIN__;
});

it("keeps a failed load of the core module for the life of the page", async () => {
  (window as unknown as Record<string, unknown>).__TAVELIN__ = { invoke: async () => null };
  const { nativeBridge } = await import("./index");
  const first = nativeBridge();
  await expect(first).rejects.toThrow();
  expect(nativeBridge()).toBe(first);
});
