#!/usr/bin/env node
// Builds the page as it ships (production mode, placeholder HTTPS settings when
// none are set) into a scratch folder and prints the brotli-compressed size of
// its scripts and style sheets, the form in which the executable embeds them.
//
//   node scripts/bundle-size.mjs [--dist DIR]   (DIR: measure an existing build instead)
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants } from "node:zlib";

const web = join(dirname(fileURLToPath(import.meta.url)), "..");
const goals = { script: 170_000, style: 27_000 };

const args = process.argv.slice(2);
const given = args[0] === "--dist" ? args[1] : undefined;
let dist = given;
let scratch;
if (!dist) {
  scratch = mkdtempSync(join(tmpdir(), "tavelin-bundle-"));
  dist = scratch;
  execFileSync("npx", ["vite", "build", "--logLevel", "warn", "--outDir", dist], {
    cwd: web,
    stdio: "inherit",
    env: {
      ...process.env,
      VITE_BACKEND_URL: process.env.VITE_BACKEND_URL || "https://tavelinproject.supabase.co",
      VITE_PUBLISHABLE_KEY: process.env.VITE_PUBLISHABLE_KEY || "sb_publishable_0000000000000000000000000000000",
      VITE_WEB_ORIGIN: process.env.VITE_WEB_ORIGIN || "https://app.tavelin.example",
    },
  });
}

const brotli = (bytes) =>
  brotliCompressSync(bytes, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  }).length;

const files = readdirSync(join(dist, "assets")).sort();
const totals = { script: 0, style: 0 };
for (const name of files) {
  const kind = name.endsWith(".js") ? "script" : name.endsWith(".css") ? "style" : null;
  if (!kind) continue;
  const bytes = readFileSync(join(dist, "assets", name));
  const size = brotli(bytes);
  totals[kind] += size;
  console.log(`${name.padEnd(28)} ${String(bytes.length).padStart(8)} B raw ${String(size).padStart(8)} B brotli`);
}
for (const kind of ["script", "style"]) {
  const verdict = totals[kind] <= goals[kind] ? "within" : "OVER";
  console.log(`${kind} total: ${totals[kind]} B brotli (goal ${goals[kind]}, ${verdict})`);
}
if (scratch) rmSync(scratch, { recursive: true, force: true });
