// The pieces of the browser suite: the development backend as a child process,
// a static server for the built page, headless Chromium, and JUnit output.
import { spawn } from "node:child_process";
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, writeFileSync, existsSync, statSync } from "node:fs";
import { extname, join, normalize } from "node:path";
import { tmpdir } from "node:os";
import { chromium } from "playwright-core";

/** Starts tools/dev-backend on a free port; keeps its console so tests can read the printed codes. */
export async function startBackend(root) {
  const child = spawn(process.execPath, [join(root, "tools/dev-backend/server.mjs"), "--port", "0"], {
    stdio: ["ignore", "pipe", "pipe"],
  });
  const lines = [];
  let buffer = "";
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the development backend did not start")), 15_000);
    child.once("exit", (code) => reject(new Error(`the development backend ended with ${code}`)));
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => {
      buffer += chunk;
      let end;
      while ((end = buffer.indexOf("\n")) >= 0) {
        const line = buffer.slice(0, end);
        buffer = buffer.slice(end + 1);
        lines.push(line);
        const match = /listening on (http:\/\/\S+)/.exec(line);
        if (match) {
          clearTimeout(timer);
          resolve(match[1]);
        }
      }
    });
    child.stderr.on("data", (chunk) => process.stderr.write(chunk));
  });
  return {
    url,
    lines,
    /** The last sign-in code the backend printed for the address. */
    async printedCode(email, timeoutMs = 10_000) {
      const deadline = Date.now() + timeoutMs;
      const pattern = new RegExp(`sign-in code for ${email.replace(/[.+]/g, "\\$&")}: (\\d{6})`);
      while (Date.now() < deadline) {
        for (let i = lines.length - 1; i >= 0; i--) {
          const match = pattern.exec(lines[i]);
          if (match) return match[1];
        }
        await new Promise((r) => setTimeout(r, 100));
      }
      throw new Error(`no sign-in code was printed for ${email}`);
    },
    async control(route, body) {
      const response = await fetch(`${url}/__control/${route}`, {
        method: body === undefined ? "GET" : "POST",
        headers: { "content-type": "application/json" },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      if (!response.ok) throw new Error(`control ${route}: ${response.status} ${await response.text()}`);
      return response.json();
    },
    stop() {
      child.kill("SIGTERM");
    },
  };
}

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml", ".png": "image/png", ".ico": "image/x-icon" };

/** Serves a built page; unknown paths get index.html, as the shell's scheme handler does for the root. */
export async function serveStatic(dir) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname)).replace(/^(\.\.[/\\])+/, "");
    let file = join(dir, path);
    if (!file.startsWith(dir) || !existsSync(file) || statSync(file).isDirectory()) file = join(dir, "index.html");
    response.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream", "cache-control": "no-store" });
    response.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) };
}

export const chromiumArgs = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

/** A fresh browser profile at the popover's width. */
export async function launchBrowser(options = {}) {
  const profile = mkdtempSync(join(tmpdir(), "tavelin-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: chromiumArgs,
    viewport: { width: 360, height: 640 },
    timezoneId: "UTC",
    locale: "en-US",
    ...options,
  });
  return { context, profile };
}

const escapeXml = (s) => String(s).replace(/[<>&"']/g, (c) => ({ "<": "&lt;", ">": "&gt;", "&": "&amp;", '"': "&quot;", "'": "&apos;" })[c]);

/** Collects named cases and writes them as one JUnit test suite. */
export class Report {
  constructor(name) {
    this.name = name;
    this.cases = [];
  }
  async run(name, fn) {
    const started = Date.now();
    try {
      await fn();
      this.cases.push({ name, seconds: (Date.now() - started) / 1000 });
      console.log(`  ok   ${name}`);
      return true;
    } catch (error) {
      this.cases.push({ name, seconds: (Date.now() - started) / 1000, failure: error?.stack ?? String(error) });
      console.log(`  FAIL ${name}\n${error?.stack ?? error}`);
      return false;
    }
  }
  skip(name, why) {
    this.cases.push({ name, seconds: 0, skipped: why });
    console.log(`  skip ${name} (${why})`);
  }
  get failed() {
    return this.cases.filter((c) => c.failure).length;
  }
  write(file) {
    const body = this.cases
      .map((c) => {
        const inner = c.failure
          ? `<failure message="${escapeXml(c.failure.split("\n")[0])}">${escapeXml(c.failure)}</failure>`
          : c.skipped
            ? `<skipped message="${escapeXml(c.skipped)}"/>`
            : "";
        return `  <testcase classname="${this.name}" name="${escapeXml(c.name)}" time="${c.seconds.toFixed(3)}">${inner}</testcase>`;
      })
      .join("\n");
    const skipped = this.cases.filter((c) => c.skipped).length;
    writeFileSync(
      file,
      `<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="${this.name}" tests="${this.cases.length}" failures="${this.failed}" skipped="${skipped}">\n${body}\n</testsuite>\n`,
    );
  }
}

export function assert(condition, message) {
  if (!condition) throw new Error(message);
}
