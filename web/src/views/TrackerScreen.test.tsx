import { describe, expect, it, vi } from "vitest";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { TrackerScreen, type PopoverBridge } from "./TrackerScreen";
import { tracker } from "./testing/fixtures";

function native() {
  const fitPopover = vi.fn(async (_h: number) => null);
  const hidePopover = vi.fn(async () => null);
  const bridge: PopoverBridge = async () => ({ fitPopover, hidePopover });
  return { fitPopover, hidePopover, bridge };
}

const flush = () => act(async () => {});

describe("TrackerScreen", () => {
  it.each([
    ["offline", "Tavelin", "Offline. Reconnecting..."],
    ["signed-out", "Tavelin", "Enter your work email. We'll send you a 6-digit code."],
    ["no-company", "Tavelin", "No company yet"],
    ["ready", "Tavelin timer", "Clock in"],
  ] as const)("shows one panel for phase %s", (phase, frame, text) => {
    render(<TrackerScreen tracker={tracker({ phase })} bridge={native().bridge} />);
    expect(screen.getAllByRole("region", { name: /^Tavelin/ })).toHaveLength(1);
    expect(screen.getByRole("region", { name: frame })).toHaveTextContent(text);
  });

  it("shows an empty frame while loading", () => {
    render(<TrackerScreen tracker={tracker({ phase: "loading" })} bridge={native().bridge} />);
    const frame = screen.getByRole("region", { name: "Tavelin" });
    expect(frame).toHaveTextContent(/^Tavelin$/);
  });

  it("lists the companies in the order received in phase pick", () => {
    const companies = ["Zeta", "Alpha", "Mid"].map((name, i) => ({ company_id: `c${i}`, company_name: name, member_id: `m${i}` }));
    render(<TrackerScreen tracker={tracker({ phase: "pick", companies })} bridge={native().bridge} />);
    expect(screen.getAllByRole("button").map((b) => b.textContent).slice(0, 3)).toEqual(["Zeta", "Alpha", "Mid"]);
  });

  it("asks for the box height plus the padding, with the box empty in ready without config", async () => {
    const n = native();
    render(<TrackerScreen tracker={tracker({ phase: "ready", config: null })} bridge={n.bridge} />);
    await flush();
    expect(screen.getByTestId("measured-box")).toBeEmptyDOMElement();
    expect(n.fitPopover).toHaveBeenCalledWith(16);
  });

  it("rounds the height up and follows every change of the box's size", async () => {
    let height = 623.2;
    const rect = vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(
      () => ({ height, width: 344, top: 0, left: 0, right: 344, bottom: height, x: 0, y: 0, toJSON: () => ({}) }) as DOMRect,
    );
    const observers: ResizeObserverCallback[] = [];
    vi.stubGlobal(
      "ResizeObserver",
      class {
        constructor(cb: ResizeObserverCallback) {
          observers.push(cb);
        }
        observe() {}
        disconnect() {}
        unobserve() {}
      },
    );
    const n = native();
    const view = render(<TrackerScreen tracker={tracker({ phase: "signed-out" })} bridge={n.bridge} />);
    await flush();
    expect(n.fitPopover).toHaveBeenLastCalledWith(640);
    height = 300;
    observers[0]!([], {} as ResizeObserver);
    await flush();
    expect(n.fitPopover).toHaveBeenLastCalledWith(316);
    view.unmount();
    rect.mockRestore();
    vi.unstubAllGlobals();
  });

  it("ignores a failing native side", async () => {
    const bridge: PopoverBridge = () => Promise.reject(new Error("no_window"));
    render(<TrackerScreen tracker={tracker({ phase: "signed-out" })} bridge={bridge} />);
    await flush();
    await userEvent.keyboard("{Escape}");
    expect(screen.getByText("Sign in")).toBeInTheDocument();
  });

  it("hides the popover on Escape, also from inside a text field", async () => {
    const n = native();
    render(<TrackerScreen tracker={tracker({ phase: "signed-out" })} bridge={n.bridge} />);
    const field = screen.getByLabelText("Email");
    await userEvent.type(field, "a{Escape}");
    await flush();
    expect(n.hidePopover).toHaveBeenCalledTimes(1);
    expect(field).toHaveValue("a");
  });
});
