#!/usr/bin/env node
// The popover in headless Chromium against the development backend, at the
// popover's 360 px width: the worker's whole day from sign-in to clock-out,
// the panels before a company is open, and a screenshot of each panel and view.
//
//   node e2e/popover.e2e.mjs [--screens DIR] [--junit FILE] [--dist DIR]
import { execFileSync } from "node:child_process";
import { mkdirSync, rmSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { Report, assert, launchBrowser, serveStatic, startBackend } from "./harness.mjs";

const web = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const root = resolve(web, "..");

const args = Object.fromEntries(
  process.argv.slice(2).reduce((pairs, arg, i, all) => (arg.startsWith("--") ? [...pairs, [arg.slice(2), all[i + 1]]] : pairs), []),
);
const screens = resolve(args.screens ?? join(root, "build/screens"));
const junit = args.junit ?? (process.env.TAVELIN_RESULTS ? join(process.env.TAVELIN_RESULTS, "50-web-browser.xml") : null);
const dist = resolve(args.dist ?? join(root, "build/web-e2e/dist"));

const report = new Report("50-web-browser");
const resources = [];

async function shoot(page, name) {
  // Let fonts and any last layout settle; motion is reduced, so nothing is mid-animation.
  await page.waitForTimeout(150);
  await page.screenshot({ path: join(screens, `${name}.png`) });
}

const seconds = (timer) => {
  const [h, m, s] = timer.split(":").map(Number);
  return h * 3600 + m * 60 + s;
};

async function signIn(page, backend, email, { expect }) {
  await page.getByLabel("Email").fill(email);
  await page.getByRole("button", { name: "Send code" }).click();
  await page.getByRole("heading", { name: "Check your email" }).waitFor();
  const code = await backend.printedCode(email.trim().toLowerCase());
  await page.getByLabel("6-digit code").fill(code);
  await page.getByRole("button", { name: "Sign in" }).click();
  await expect();
}

async function main() {
  rmSync(screens, { recursive: true, force: true });
  mkdirSync(screens, { recursive: true });

  const backend = await startBackend(root);
  resources.push(() => backend.stop());

  const built = await report.run("build the page for the development backend", async () => {
    execFileSync("npx", ["vite", "build", "--mode", "development", "--logLevel", "warn", "--outDir", dist], {
      cwd: web,
      stdio: ["ignore", "inherit", "inherit"],
      env: { ...process.env, VITE_BACKEND_URL: backend.url, VITE_WEB_ORIGIN: backend.url },
    });
  });
  if (!built) return;
  const site = await serveStatic(dist);
  resources.push(() => site.close());

  const { context } = await launchBrowser({ reducedMotion: "reduce" });
  resources.push(() => context.close());
  const page = context.pages()[0] ?? (await context.newPage());
  const pageErrors = [];
  page.on("pageerror", (error) => pageErrors.push(error));

  const email = "worker.one@example.com";
  const steps = [
    ["the sign-in panel opens at the bottom of the window", async () => {
      await page.goto(site.url);
      await page.getByRole("heading", { name: "Sign in" }).waitFor();
      assert(await page.getByLabel("Email").evaluate((e) => e === document.activeElement), "the e-mail field has no focus");
      const box = await page.getByTestId("measured-box").boundingBox();
      assert(Math.round(box.y + box.height) === 632, `the card should float 8 px above the bottom, ends at ${box.y + box.height}`);
      assert(await page.getByRole("button", { name: "Send code" }).isDisabled(), "Send code is enabled without an address");
      await shoot(page, "01-sign-in");
    }],
    ["the code is sent to the trimmed, lower-cased address", async () => {
      await backend.control("invite", { email, company: "Harbor Works" });
      await page.getByLabel("Email").fill("  Worker.One@Example.COM ");
      await page.getByRole("button", { name: "Send code" }).click();
      await page.getByRole("heading", { name: "Check your email" }).waitFor();
      const line = await page.getByText("We sent a 6-digit code to").textContent();
      assert(line === `We sent a 6-digit code to ${email}.`, `unexpected line: ${line}`);
      await shoot(page, "02-code");
    }],
    ["a wrong code is refused beside the field", async () => {
      const good = await backend.printedCode(email);
      await page.getByLabel("6-digit code").fill(good === "000000" ? "111111" : "000000");
      await page.getByRole("button", { name: "Sign in" }).click();
      await page.getByRole("alert").filter({ hasText: "That code didn't work. Check it and try again." }).waitFor();
      await shoot(page, "03-code-refused");
    }],
    ["signing in with the printed code lists both companies", async () => {
      const code = await backend.printedCode(email);
      await page.getByLabel("6-digit code").fill(`${code.slice(0, 3)} ${code.slice(3)}`);
      const field = await page.getByLabel("6-digit code").inputValue();
      assert(field === code, `the code field holds ${field}`);
      await page.getByRole("button", { name: "Sign in" }).click();
      await page.getByRole("heading", { name: "Pick a company" }).waitFor();
      const rows = await page.getByRole("region", { name: "Tavelin" }).getByRole("button").allTextContents();
      assert(rows.includes("Northwind Studio") && rows.includes("Harbor Works"), `companies: ${rows}`);
      await shoot(page, "04-pick-company");
    }],
    ["picking a company asks for consent", async () => {
      await page.getByRole("button", { name: "Northwind Studio" }).click();
      await page.getByRole("heading", { name: "Before you start" }).waitFor();
      await page.getByText("Northwind Studio uses Tavelin to track work time.").waitFor();
      assert((await page.getByRole("button", { name: "Settings" }).count()) === 0, "consent offers the settings toggle");
      await shoot(page, "05-consent");
    }],
    ["Not now declines, Read it again comes back", async () => {
      await page.getByRole("button", { name: "Not now" }).click();
      await page.getByRole("heading", { name: "No problem" }).waitFor();
      await shoot(page, "06-declined");
      await page.getByRole("button", { name: "Read it again" }).click();
      await page.getByRole("heading", { name: "Before you start" }).waitFor();
    }],
    ["agreeing opens the clocked-out home", async () => {
      await page.getByRole("button", { name: "I agree" }).click();
      await page.getByRole("button", { name: "Clock in" }).waitFor();
      await page.getByText(/^(Working late|Good morning|Good afternoon|Good evening), Worker$/).waitFor();
      assert(await page.getByRole("button", { name: "Clock in" }).evaluate((e) => e === document.activeElement), "Clock in has no focus");
      const motion = await page.getByRole("region", { name: "Tavelin timer" }).evaluate((e) => getComputedStyle(e).animationDuration);
      assert(motion === "0s", `reduced motion leaves the card's animation at ${motion}`);
      await shoot(page, "07-home-clocked-out");
    }],
    ["clocking in starts the session timer", async () => {
      await page.getByRole("button", { name: "Clock in" }).click();
      const timer = page.getByRole("timer", { name: "Time this session" });
      await timer.waitFor();
      // The first tick may still lie before the backend's clock-in instant, which reads as zero.
      await page.waitForFunction(() => document.querySelector('[role="timer"]')?.textContent !== "00:00:00");
      const first = seconds(await timer.textContent());
      await page.waitForTimeout(2_300);
      const later = seconds(await timer.textContent());
      assert(later >= first + 2, `the timer went from ${first} s to ${later} s`);
      const state = await backend.control("state");
      const days = Object.values(state.days).flat();
      assert(days.some((d) => d.ended_at === null), "the backend has no open day");
      await shoot(page, "08-home-clocked-in");
    }],
    ["the settings show both switches, the version and the company", async () => {
      await page.getByRole("button", { name: "Settings" }).click();
      await page.getByRole("heading", { name: "Settings" }).waitFor();
      await page.getByText("Not used by Northwind Studio").waitFor();
      await page.getByText("0.1.0").waitFor();
      await shoot(page, "09-settings");
      const hide = page.getByRole("switch", { name: "Hide Tavelin when I click away" });
      await hide.focus();
      await page.keyboard.press("Space");
      await page.getByText("Stays open until you press Esc or click the tray icon").waitFor();
      assert((await hide.getAttribute("aria-checked")) === "false", "the switch did not turn off");
      await shoot(page, "10-settings-keep-open");
    }],
    ["What Tavelin records lists the premium plan's items", async () => {
      await page.getByRole("button", { name: /What Tavelin records/ }).click();
      await page.getByText("You agreed to this when you installed Tavelin.").waitFor();
      const recorded = await page.getByRole("region", { name: "What Tavelin records" }).getByRole("img", { name: "Recorded" }).count();
      assert(recorded === 4, `${recorded} recorded items`);
      await shoot(page, "11-about");
      await page.getByRole("button", { name: "Back" }).click();
      await page.getByRole("timer").waitFor();
    }],
    ["clocking out asks first, then shows the day's work", async () => {
      await page.getByRole("button", { name: "Clock out" }).click();
      const group = page.getByRole("group", { name: "Confirm clock out" });
      await group.waitFor();
      await shoot(page, "12-confirm-clock-out");
      await group.getByRole("button", { name: "Clock out" }).click();
      await page.getByRole("button", { name: "Clock in" }).waitFor();
      await page.getByRole("status").filter({ hasText: /^Clocked out after \d+h \d\dm\. Nice work today\.$/ }).waitFor();
      await shoot(page, "13-clocked-out-notice");
      const state = await backend.control("state");
      const days = Object.values(state.days).flat();
      assert(days.length > 0 && days.every((d) => d.ended_at !== null), "the backend's day is still open");
    }],
    ["the card's content never made the page scroll", async () => {
      const scrolls = await page.evaluate(() => document.scrollingElement.scrollHeight > innerHeight);
      assert(!scrolls, "the page scrolls");
      assert(pageErrors.length === 0, `page errors: ${pageErrors.map(String).join("; ")}`);
    }],
  ];

  let broken = false;
  for (const [name, fn] of steps) {
    if (broken) report.skip(name, "an earlier step failed");
    else if (!(await report.run(name, fn))) {
      broken = true;
      await page.screenshot({ path: join(screens, "failed-main.png") }).catch(() => {});
    }
  }

  // A worker without a company, on a free plan, and a backend out of reach.
  await backend.control("settings", { autoInvite: false });
  const other = await context.newPage();
  const solo = [
    ["without a company the invite form shows", async () => {
      await other.goto(site.url);
      await signIn(other, backend, "solo@example.com", { expect: () => other.getByRole("heading", { name: "No company yet" }).waitFor() });
      await other.getByText("Ask your manager for an invite to solo@example.com, or enter the invite code they gave you.").waitFor();
      await shoot(other, "14-no-company");
    }],
    ["a wrong invite code is refused beside the field", async () => {
      await other.getByLabel("Invite code").fill("NOPE");
      await other.getByRole("button", { name: "Join company" }).click();
      await other.getByRole("alert").filter({ hasText: "That invite code doesn't work." }).waitFor();
      await shoot(other, "15-invite-refused");
    }],
    ["joining opens the free plan's company, which records clock times only", async () => {
      await other.getByLabel("Invite code").fill("HARBOR");
      await other.getByRole("button", { name: "Join company" }).click();
      await other.getByRole("heading", { name: "Before you start" }).waitFor();
      await other.getByText("Your company only uses the time clock. No screenshots, no app tracking.").waitFor();
      await shoot(other, "16-consent-free");
      await other.getByRole("button", { name: "I agree" }).click();
      await other.getByText("Only your clock-in and clock-out times are recorded.").waitFor();
    }],
    ["a refused clock-in is announced once as a toast", async () => {
      await backend.control("fault", { target: "tracker_clock_in", mode: "refuse", code: "clocked_in_elsewhere", times: 1 });
      await other.getByRole("button", { name: "Clock in" }).click();
      const toast = other.locator("[data-sonner-toast]");
      await toast.filter({ hasText: "You're clocked in at another company." }).waitFor();
      await shoot(other, "17-toast-refused");
      assert((await toast.count()) === 1, `${await toast.count()} toasts`);
      assert((await other.getByRole("timer").count()) === 0, "the refused clock-in shows the timer");
    }],
    ["the free plan shows Clocked in without activity", async () => {
      await other.getByRole("button", { name: "Clock in" }).click();
      await other.getByRole("timer").waitFor();
      await other.getByText("Clocked in", { exact: true }).waitFor();
      await shoot(other, "18-free-clocked-in");
      await other.getByRole("button", { name: "Clock out" }).click();
      await other.getByRole("group", { name: "Confirm clock out" }).getByRole("button", { name: "Clock out" }).click();
      await other.getByRole("button", { name: "Clock in" }).waitFor();
    }],
    ["a backend out of reach shows the offline panel", async () => {
      const offline = await context.newPage();
      await offline.goto(site.url);
      await backend.control("settings", { autoInvite: true });
      await backend.control("fault", { target: "tracker_companies", mode: "outage" });
      try {
        await signIn(offline, backend, "away@example.com", { expect: () => offline.getByText("Offline. Reconnecting...").waitFor() });
        await shoot(offline, "19-offline");
      } finally {
        await backend.control("faults/clear", {});
      }
    }],
    ["motion plays when the system does not ask to reduce it", async () => {
      const moving = await context.newPage();
      await moving.emulateMedia({ reducedMotion: "no-preference" });
      await moving.goto(site.url);
      const frame = moving.getByRole("region", { name: "Tavelin" });
      await frame.waitFor();
      const duration = await frame.evaluate((e) => getComputedStyle(e).animationDuration);
      assert(duration === "0.2s", `the panel fades in over ${duration}`);
    }],
  ];
  broken = false;
  for (const [name, fn] of solo) {
    if (broken) report.skip(name, "an earlier step failed");
    else if (!(await report.run(name, fn))) {
      broken = true;
      await other.screenshot({ path: join(screens, "failed-solo.png") }).catch(() => {});
    }
  }

  // Inside the desktop shell: a stand-in of the shell's IPC object records the
  // fitting and hiding requests that the browser's own bridge drops.
  const shell = await context.newPage();
  await shell.addInitScript(() => {
    const calls = [];
    const secrets = new Map();
    const replies = {
      take_observations: () => ({ changes: [], samples: [] }),
      autostart_get: () => true,
      hide_on_blur_get: () => true,
      update_ready: () => null,
      secret_get: (a) => secrets.get(a.key) ?? null,
      secret_set: (a) => void secrets.set(a.key, a.value),
      secret_delete: (a) => void secrets.delete(a.key),
      read_file: () => [],
      capture_screenshot: () => Promise.reject("no_monitor"),
    };
    window.__calls = calls;
    window.__TAVELIN__ = {
      invoke: async (command, args) => {
        calls.push({ command, args });
        const reply = replies[command];
        return reply ? reply(args) ?? null : null;
      },
    };
  });
  const fits = () => shell.evaluate(() => window.__calls.filter((c) => c.command === "fit_popover").map((c) => c.args.height));
  const inShell = [
    ["the shell is asked to fit the window to the panel and again when it changes", async () => {
      await shell.goto(site.url);
      await shell.getByRole("heading", { name: "Sign in" }).waitFor();
      await shell.waitForTimeout(300);
      const box = await shell.getByTestId("measured-box").boundingBox();
      const first = await fits();
      assert(first.length > 0 && first.at(-1) === Math.ceil(box.height) + 16, `fit requests ${first} for a box of ${box.height}`);
      await shell.getByLabel("Email").fill("shell@example.com");
      await shell.getByRole("button", { name: "Send code" }).click();
      await shell.getByRole("heading", { name: "Check your email" }).waitFor();
      await shell.waitForTimeout(300);
      const grown = await shell.getByTestId("measured-box").boundingBox();
      const after = await fits();
      assert(after.at(-1) === Math.ceil(grown.height) + 16 && after.length > first.length, `fit requests ${after} for a box of ${grown.height}`);
    }],
    ["content taller than the cap scrolls inside the panel and asks for 640", async () => {
      await shell.addStyleTag({ content: "h2 { margin-bottom: 700px; }" });
      await shell.waitForTimeout(300);
      const box = await shell.getByTestId("measured-box").boundingBox();
      assert(Math.round(box.height) === 624, `the box is ${box.height} tall`);
      assert((await fits()).at(-1) === 640, `last fit request ${(await fits()).at(-1)}`);
      const scrolls = await shell.evaluate(() => {
        const body = document.querySelector("section > div.overflow-y-auto");
        return body.scrollHeight > body.clientHeight;
      });
      assert(scrolls, "the panel's body does not scroll");
      await shoot(shell, "20-tall-content-scrolls");
    }],
    ["Escape hides the popover, also from a text field", async () => {
      await shell.getByLabel("6-digit code").focus();
      await shell.keyboard.press("Escape");
      await shell.waitForFunction(() => window.__calls.some((c) => c.command === "hide_popover"));
      const hides = await shell.evaluate(() => window.__calls.filter((c) => c.command === "hide_popover").length);
      assert(hides === 1, `${hides} hide requests`);
    }],
  ];
  broken = false;
  for (const [name, fn] of inShell) {
    if (broken) report.skip(name, "an earlier step failed");
    else if (!(await report.run(name, fn))) {
      broken = true;
      await shell.screenshot({ path: join(screens, "failed-shell.png") }).catch(() => {});
    }
  }
}

try {
  await main();
} catch (error) {
  await report.run("the browser suite runs", () => Promise.reject(error));
} finally {
  for (const close of resources.reverse()) await Promise.resolve().then(close).catch(() => {});
  if (junit) {
    mkdirSync(dirname(junit), { recursive: true });
    report.write(junit);
  }
  console.log(`${report.cases.length - report.failed} passed, ${report.failed} failed; screenshots in ${screens}`);
  process.exitCode = report.failed ? 1 : 0;
}
