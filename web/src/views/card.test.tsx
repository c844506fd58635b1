import { describe, expect, it } from "vitest";
import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { PopoverCard } from "./PopoverCard";
import { recordItemsForPlan } from "./RecordsList";
import type { CardProps } from "./cardProps";
import { at, config, live, plain, tracker, worker } from "./testing/fixtures";
import type { TrackerResult } from "../tracker/types";

const seg = (status: string, start: string, end: string | null) => ({ status, start: at(start), end: end ? at(end) : null });

function card(over: Partial<TrackerResult> = {}, cfg: Partial<CardProps["config"]> = {}) {
  const t = tracker({ ...over, config: config(cfg) });
  const props = { ...t, config: t.config! } as CardProps;
  const view = render(<PopoverCard {...props} />);
  return { props, view, rerender: (more: Partial<TrackerResult>) => view.rerender(<PopoverCard {...props} {...more} config={props.config} />) };
}

// Clocked in since 09:00 UTC today, working, at 10:01:02.
const clockedIn = {
  now: at("2026-03-10T10:01:02Z"),
  live: live({
    status: "working",
    since: at("2026-03-10T09:00:00Z"),
    timeline: [seg("working", "2026-03-10T09:00:00Z", null)],
    clockedInAt: at("2026-03-10T09:00:00Z"),
  }),
};

const tileValue = (label: string) => plain(screen.getByText(label).nextElementSibling?.textContent);

describe("PopoverCard frame", () => {
  it.each([
    ["home", "Tavelin", false, "Settings"],
    ["settings", "Settings", true, "Close settings"],
    ["about", "What Tavelin records", true, "Settings"],
    ["consent", "Tavelin", false, null],
    ["declined", "Tavelin", false, null],
  ] as const)("view %s: title %s, Back %s, toggle %s", (view, title, back, toggle) => {
    card({ view });
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent(title);
    expect(screen.queryByRole("button", { name: "Back" }) !== null).toBe(back);
    const toggleButton = screen.queryByRole("button", { name: /settings/i, pressed: view === "settings" });
    if (toggle) expect(toggleButton).toHaveAccessibleName(toggle);
    else expect(screen.queryByRole("button", { name: /settings/i })).toBeNull();
    expect(screen.getByRole("contentinfo")).toHaveTextContent("Signed in to Acme Studio");
  });

  it.each([
    ["home", "settings"],
    ["about", "settings"],
    ["settings", "home"],
  ] as const)("the toggle in %s moves to %s", async (view, to) => {
    const { props } = card({ view });
    await userEvent.click(screen.getByRole("button", { name: view === "settings" ? "Close settings" : "Settings" }));
    expect(props.setView).toHaveBeenCalledWith(to);
  });

  it("Back goes home", async () => {
    const { props } = card({ view: "about" });
    await userEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(props.setView).toHaveBeenCalledWith("home");
  });

  it("takes the focus when nothing holds it and the view changes, but never steals it", () => {
    const { rerender } = card({ view: "settings" });
    const section = screen.getByRole("region", { name: "Tavelin timer" });
    expect(section).toHaveFocus();
    const sw = screen.getAllByRole("switch")[0]!;
    sw.focus();
    rerender({ view: "about" });
    // The switch went away with its view, so the focus fell back to the page and the card took it.
    expect(section).toHaveFocus();
    rerender({ view: "settings" });
    screen.getAllByRole("switch")[0]!.focus();
    rerender({ view: "settings", startAtLogin: false });
    expect(screen.getAllByRole("switch")[0]).toHaveFocus();
  });
});

describe("ClockedOutHome", () => {
  it("greets the worker in their zone and shows Today and Not yet on a fresh day", () => {
    card({ now: at("2026-03-10T20:00:00Z"), worker: worker({ timezone: "Asia/Tokyo" }) });
    // 20:00 UTC is 05:00 in Tokyo.
    expect(screen.getByText("Good morning, Jane")).toBeInTheDocument();
    expect(screen.getByText("jane.doe@example.com")).toBeInTheDocument();
    expect(tileValue("Today")).toBe("0h 00m");
    expect(tileValue("Clocked out at")).toBe("Not yet");
    expect(screen.getByRole("button", { name: "Clock in" })).toHaveFocus();
  });

  it("shows when the worker clocked out and today's total after a session", () => {
    card({
      now: at("2026-03-10T18:00:00Z"),
      live: live({ timeline: [seg("working", "2026-03-10T09:00:00Z", "2026-03-10T16:30:00Z"), seg("clockedout", "2026-03-10T16:30:00Z", null)] }),
    });
    expect(tileValue("Today")).toBe("7h 30m");
    expect(tileValue("Clocked out at")).toBe("4:30 PM");
  });

  it.each([
    ["free", "Only your clock-in and clock-out times are recorded."],
    ["starter", "Tracking starts when you clock in and stops when you clock out."],
    ["enterprise", "Tracking starts when you clock in and stops when you clock out."],
  ])("plan %s captions %s", (plan, caption) => {
    card({}, { plan });
    expect(screen.getByText(caption)).toBeInTheDocument();
  });

  it("shows the shift tile on premium", () => {
    // Tuesday 08:00 UTC, before the 09:00 shift.
    card({ now: at("2026-03-10T08:00:00Z") }, { plan: "premium" });
    expect(screen.queryByText("Clocked out at")).toBeNull();
    expect(tileValue("Next shift")).toBe("9:00 AM");
  });

  it("calls clockIn", async () => {
    const { props } = card();
    await userEvent.click(screen.getByRole("button", { name: "Clock in" }));
    expect(props.clockIn).toHaveBeenCalledTimes(1);
  });
});

describe("ClockedInHome", () => {
  it("runs the session timer from the session start and shows Since and Clocked in at", () => {
    const { rerender } = card(clockedIn);
    const timer = screen.getByRole("timer", { name: "Time this session" });
    expect(timer).toHaveTextContent("01:01:02");
    expect(screen.getByText("This session")).toBeInTheDocument();
    expect(plain(screen.getByText(/^Since /).textContent)).toBe("Since 9:00 AM");
    expect(tileValue("Today")).toBe("1h 01m");
    expect(tileValue("Clocked in at")).toBe("9:00 AM");
    rerender({ ...clockedIn, now: clockedIn.now + 1_000 });
    expect(timer).toHaveTextContent("01:01:03");
  });

  it("counts a day of two sessions: Since from the second, Clocked in at from the first, Today both", () => {
    card({
      now: at("2026-03-10T15:00:00Z"),
      live: live({
        status: "working",
        timeline: [
          seg("working", "2026-03-10T08:00:00Z", "2026-03-10T12:00:00Z"),
          seg("clockedout", "2026-03-10T12:00:00Z", "2026-03-10T13:00:00Z"),
          seg("working", "2026-03-10T13:00:00Z", "2026-03-10T14:00:00Z"),
          seg("idle", "2026-03-10T14:00:00Z", null),
        ],
        clockedInAt: at("2026-03-10T08:00:00Z"),
      }),
    });
    expect(plain(screen.getByText(/^Since /).textContent)).toBe("Since 1:00 PM");
    expect(screen.getByRole("timer")).toHaveTextContent("02:00:00");
    expect(tileValue("Clocked in at")).toBe("8:00 AM");
    expect(tileValue("Today")).toBe("6h 00m");
  });

  it.each([
    ["free", "idle", "Clocked in", false, false],
    ["starter", "idle", "Idle", false, true],
    ["starter", "working", "Working", true, false],
    ["starter", "meeting", "In a meeting", false, false],
    ["mystery", "idle", "Idle", false, true],
  ])("plan %s with live %s shows the pill %s (pulsing %s, idle banner %s)", (plan, status, label, pulses, idleBanner) => {
    const { view } = card({ ...clockedIn, live: { ...clockedIn.live, status } }, { plan });
    expect(screen.getByText(label, { selector: "span" })).toBeInTheDocument();
    expect(view.container.querySelector("[data-pulsing]") !== null).toBe(pulses);
    expect(screen.queryByText(/No keyboard or mouse for a while/) !== null).toBe(idleBanner);
  });

  it("shows the shift tile on premium while the shift runs", () => {
    card(clockedIn, { plan: "premium" });
    expect(tileValue("Shift ends")).toBe("5:00 PM");
  });

  it("asks before clocking out, and Keep working goes back", async () => {
    const { props } = card(clockedIn);
    await userEvent.click(screen.getByRole("button", { name: "Clock out" }));
    expect(props.clockOut).not.toHaveBeenCalled();
    const group = screen.getByRole("group", { name: "Confirm clock out" });
    expect(group).toHaveTextContent("Clock out now? You've tracked 1h 01m today.");
    expect(within(group).getByRole("button", { name: "Keep working" })).toHaveFocus();
    await userEvent.click(within(group).getByRole("button", { name: "Keep working" }));
    expect(screen.queryByRole("group")).toBeNull();
    expect(screen.getByRole("button", { name: "Clock out" })).toHaveFocus();
    expect(props.clockOut).not.toHaveBeenCalled();
  });

  it("clocks out on the second press and keeps the confirmation while the hook decides", async () => {
    const { props } = card(clockedIn);
    await userEvent.click(screen.getByRole("button", { name: "Clock out" }));
    await userEvent.click(within(screen.getByRole("group")).getByRole("button", { name: "Clock out" }));
    expect(props.clockOut).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("group", { name: "Confirm clock out" })).toBeInTheDocument();
  });

  it("forgets the confirmation when the view goes away", async () => {
    const { rerender } = card(clockedIn);
    await userEvent.click(screen.getByRole("button", { name: "Clock out" }));
    rerender({ ...clockedIn, view: "settings" });
    rerender({ ...clockedIn, view: "home" });
    expect(screen.queryByRole("group")).toBeNull();
  });

  it("swaps to the clocked-out home when the live status moves", () => {
    const { rerender } = card(clockedIn);
    expect(screen.getByRole("timer")).toBeInTheDocument();
    rerender({ live: live() });
    expect(screen.queryByRole("timer")).toBeNull();
    expect(screen.getByRole("button", { name: "Clock in" })).toBeInTheDocument();
  });
});

describe("NoticeBanner", () => {
  const out = { now: at("2026-03-10T18:00:00Z") };
  it.each([
    ["clocked-out on the clocked-out home", out, { kind: "clocked-out", workedMs: 27_720_000 }, "starter", "Clocked out after 7h 42m. Nice work today."],
    ["auto-out without schedules", out, { kind: "auto-out", at: at("2026-03-10T17:05:00Z") }, "starter", "Clocked out at 5:05 PM."],
    ["auto-out with schedules", out, { kind: "auto-out", at: at("2026-03-10T17:05:00Z") }, "premium", "Clocked out automatically at 5:05 PM, outside your shift hours."],
    ["auto-in without schedules", clockedIn, { kind: "auto-in", at: at("2026-03-10T09:00:00Z") }, "free", "Clocked in at 9:00 AM."],
    ["auto-in with schedules", clockedIn, { kind: "auto-in", at: at("2026-03-10T09:00:00Z") }, "premium", "Your shift started, so Tavelin clocked you in at 9:00 AM."],
  ] as const)("%s", async (_name, state, notice, plan, text) => {
    const { props } = card({ ...state, notice }, { plan });
    const banner = screen.getByRole("status");
    expect(plain(banner.textContent)).toBe(text);
    await userEvent.click(within(banner).getByRole("button", { name: "Dismiss" }));
    expect(props.dismissNotice).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["auto-in on the clocked-out home", {}, { kind: "auto-in", at: 0 }],
    ["clocked-out on the clocked-in home", clockedIn, { kind: "clocked-out", workedMs: 1 }],
    ["auto-out on the clocked-in home", clockedIn, { kind: "auto-out", at: 0 }],
  ] as const)("holds back %s", (_name, state, notice) => {
    card({ ...state, notice });
    expect(screen.queryByText(/^Clocked|shift started/, { selector: "span" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Dismiss" })).toBeNull();
  });
});

describe("consent, declined and about", () => {
  it("introduces the company and lists what its plan records", async () => {
    const { props } = card({ view: "consent" }, { plan: "starter" });
    expect(screen.getByRole("heading", { name: "Before you start" })).toBeInTheDocument();
    expect(screen.getByText("Acme Studio uses Tavelin to track work time. Here is exactly what it sees.")).toBeInTheDocument();
    expect(screen.getByText("You will see this once. Read it again any time in Settings.")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Not now" }));
    expect(props.setView).toHaveBeenCalledWith("declined");
    await userEvent.click(screen.getByRole("button", { name: "I agree" }));
    expect(props.agree).toHaveBeenCalledTimes(1);
  });

  it("the declined screen leads back to consent", async () => {
    const { props } = card({ view: "declined" });
    expect(screen.getByText("No problem")).toBeInTheDocument();
    expect(screen.getByText("Nothing is tracked and nothing was sent. You can clock in once you agree.")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Read it again" }));
    expect(props.setView).toHaveBeenCalledWith("consent");
  });

  it("about shows the list and the agreement line", () => {
    card({ view: "about" });
    expect(screen.getByText("You agreed to this when you installed Tavelin.")).toBeInTheDocument();
  });

  it.each([
    ["free", ["Work time"], true],
    ["starter", ["Work time", "Apps and sites", "Activity level", "Screenshots at random times"], false],
    ["premium", ["Work time", "Apps and sites", "Activity level", "Screenshots at random times"], false],
    ["gold", ["Work time"], false],
  ])("plan %s records %j (free note %s)", (plan, titles, freeNote) => {
    expect(recordItemsForPlan(plan).map((i) => i.title)).toEqual(titles);
    card({ view: "about" }, { plan });
    const recorded = screen.getByRole("region", { name: "What Tavelin records" });
    expect(within(recorded).getAllByRole("img", { name: "Recorded" })).toHaveLength(titles.length);
    expect(screen.queryByText("Your company only uses the time clock. No screenshots, no app tracking.") !== null).toBe(freeNote);
    const never = screen.getByRole("region", { name: "What it never records" });
    expect(within(never).getAllByRole("listitem").map((li) => li.textContent)).toEqual([
      "What you typeNo keystrokes are saved",
      "Your microphoneNo audio is ever recorded",
      "Time off the clockNothing after you clock out",
    ]);
  });
});

describe("SettingsPanel", () => {
  it("shows every row in order", () => {
    card({ view: "settings" });
    expect(screen.getByText("Camera").parentElement).toHaveTextContent("Not used by Acme Studio");
    expect(screen.getByText("Off")).toBeInTheDocument();
    expect(screen.getByRole("switch", { name: "Start Tavelin when I sign in" })).toBeChecked();
    expect(screen.getByRole("switch", { name: "Hide Tavelin when I click away" })).toBeChecked();
    expect(screen.getByRole("button", { name: /What Tavelin records/ })).toHaveTextContent("Time, apps, activity and screenshots");
    expect(screen.getByText("Up to date")).toBeInTheDocument();
    expect(screen.getByText("0.1.0")).toBeInTheDocument();
    expect(screen.getByText("Signed in to Acme Studio", { selector: "div" }).parentElement).toHaveTextContent("jane.doe@example.com");
  });

  it("passes each switch change on with the new value", async () => {
    const { props } = card({ view: "settings", startAtLogin: true, hideOnBlur: false });
    await userEvent.click(screen.getByRole("switch", { name: "Start Tavelin when I sign in" }));
    expect(props.setStartAtLogin).toHaveBeenCalledWith(false);
    const hide = screen.getByRole("switch", { name: "Hide Tavelin when I click away" });
    hide.focus();
    await userEvent.keyboard(" ");
    expect(props.setHideOnBlur).toHaveBeenCalledWith(true);
  });

  it("shows the hide detail only while the switch is off", () => {
    const { rerender } = card({ view: "settings", hideOnBlur: false });
    const detail = "Stays open until you press Esc or click the tray icon";
    expect(screen.getByText(detail)).toBeInTheDocument();
    rerender({ view: "settings", hideOnBlur: true });
    expect(screen.queryByText(detail)).toBeNull();
  });

  it.each([
    ["free", "Your clock-in and clock-out times"],
    ["unknown", "Your clock-in and clock-out times"],
    ["premium", "Time, apps, activity and screenshots"],
  ])("plan %s describes records as %s and the row opens about", async (plan, detail) => {
    const { props } = card({ view: "settings" }, { plan });
    const row = screen.getByRole("button", { name: /What Tavelin records/ });
    expect(row).toHaveTextContent(detail);
    await userEvent.click(row);
    expect(props.setView).toHaveBeenCalledWith("about");
  });

  it("offers Update instead of the version when an update is ready", async () => {
    const { props } = card({ view: "settings", updateVersion: "0.2.0" });
    expect(screen.getByText("Update ready, installs when you clock out")).toBeInTheDocument();
    expect(screen.queryByText("0.1.0")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Update" }));
    expect(props.updateNow).toHaveBeenCalledTimes(1);
  });

  it("signs out", async () => {
    const { props } = card({ view: "settings" });
    await userEvent.click(screen.getByRole("button", { name: "Sign out" }));
    expect(props.signOut).toHaveBeenCalledTimes(1);
  });
});

describe("keyboard", () => {
  it("reaches the controls of the clocked-in home in order", async () => {
    card({ ...clockedIn, notice: { kind: "auto-in", at: clockedIn.now } });
    const names: string[] = [];
    for (let i = 0; i < 3; i++) {
      await userEvent.tab();
      names.push((document.activeElement as HTMLElement).getAttribute("aria-label") ?? document.activeElement!.textContent!);
    }
    expect(names).toEqual(["Dismiss", "Clock out", "Settings"]);
  });
});

