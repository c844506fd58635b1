import { afterEach, describe, expect, it } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import { StatusDot } from "./StatusDot";
import { StatusPill } from "./StatusPill";
import { ProductMark } from "./ProductMark";
import { Avatar } from "./Avatar";
import type { StatusKey } from "./status";

afterEach(cleanup);

const portrait = { name: "Jane", avatar: { skin: "#E0B08C", hairStyle: "short", hairColor: "#3B2A20", shirtColor: "#F76B15", accessory: "none" } };

describe("status marks", () => {
  it.each([
    ["working", true, true],
    ["working", false, false],
    ["idle", true, false],
    ["meeting", true, false],
    ["clockedin", true, false],
    ["clockedout", true, false],
  ] as const)("%s with pulse wanted %s pulses: %s", (status, pulse, pulses) => {
    const { container } = render(<StatusDot status={status} pulse={pulse} />);
    const dot = container.firstElementChild as HTMLElement;
    expect(dot.classList.contains("animate-status-pulse")).toBe(pulses);
    expect(dot.style.background).toBe(`var(--st-${status})`);
  });

  it.each([
    ["xs", 6],
    ["sm", 8],
    ["md", 10],
    ["lg", 12],
    ["xl", 14],
  ] as const)("dot size %s is %d px", (size, px) => {
    const { container } = render(<StatusDot status="idle" size={size} />);
    expect((container.firstElementChild as HTMLElement).style.width).toBe(`${px}px`);
  });

  it("is hidden from assistive technology unless labelled", () => {
    render(<StatusDot status="idle" />);
    expect(screen.queryByRole("img")).toBeNull();
    cleanup();
    render(<StatusDot status="idle" label="Idle" />);
    expect(screen.getByRole("img", { name: "Idle" })).toBeInTheDocument();
  });

  it.each([
    ["working", "Working"],
    ["idle", "Idle"],
    ["meeting", "In a meeting"],
    ["clockedin", "Clocked in"],
    ["clockedout", "Clocked out"],
  ] as const)("the %s pill reads %s in its own colours", (status: StatusKey, label) => {
    const { container } = render(<StatusPill status={status} />);
    const pill = container.firstElementChild as HTMLElement;
    expect(pill).toHaveTextContent(label);
    expect(pill.style.color).toBe(`var(--st-${status}-ink)`);
  });
});

describe("product mark and portrait", () => {
  it("draws the mark at the given size, hidden from assistive technology", () => {
    const { container } = render(<ProductMark size={32} />);
    const svg = container.querySelector("svg")!;
    expect(svg.getAttribute("width")).toBe("32");
    expect(svg.getAttribute("aria-hidden")).toBe("true");
    expect(svg.querySelector("rect")!.getAttribute("fill")).toBe("#F76B15");
  });

  it.each([
    [24, "8px"],
    [36, "10px"],
    [42, "12px"],
    [80, "14px"],
  ])("an avatar of %d px carries a %s status dot", (size, dot) => {
    const { container } = render(<Avatar worker={portrait} size={size} status="clockedout" decorative />);
    const status = container.querySelector("[data-status]") as HTMLElement;
    expect(status.style.width).toBe(dot);
  });

  it("is an image labelled with the name unless decorative", () => {
    render(<Avatar worker={portrait} />);
    expect(screen.getByRole("img", { name: "Jane" })).toBeInTheDocument();
    cleanup();
    const { container } = render(<Avatar worker={portrait} decorative />);
    expect(screen.queryByRole("img")).toBeNull();
    expect(container.firstElementChild).toHaveAttribute("aria-hidden", "true");
    expect(container.querySelector("[data-status]")).toBeNull();
  });
});
