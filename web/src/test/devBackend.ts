// Starts tools/dev-backend on a free port for tests that talk to it over
// real HTTP, and gives them its control endpoint.
import { spawn, type ChildProcess } from "node:child_process";
import { fileURLToPath } from "node:url";
import { dirname, resolve } from "node:path";

const serverPath = resolve(dirname(fileURLToPath(import.meta.url)), "../../../tools/dev-backend/server.mjs");

export const devBackendKey = "sb_publishable_tavelin_dev_backend_key_0000000";

export interface DevBackend {
  url: string;
  key: string;
  /** GET when no body is given, else POST with the body as JSON. */
  control<T = unknown>(path: string, body?: unknown): Promise<T>;
  /** The code last sent to an address. */
  otp(email: string): Promise<string>;
  /** What arrived for one target (a procedure name, "upload-url", "upload", "otp" ...). */
  requests(target: string): Promise<{ target: string; params: Record<string, unknown>; user: string | null }[]>;
  stop(): Promise<void>;
}

export async function startDevBackend(args: string[] = []): Promise<DevBackend> {
  const child: ChildProcess = spawn(process.execPath, [serverPath, "--port", "0", "--quiet", ...args], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise<string>((resolveUrl, reject) => {
    let seen = "";
    const timer = setTimeout(() => reject(new Error("dev backend did not start")), 10_000);
    child.once("exit", (code) => reject(new Error(`dev backend exited with ${code}`)));
    child.stdout!.on("data", (chunk: Buffer) => {
      seen += chunk.toString();
      const match = /listening on (http:\/\/\S+)/.exec(seen);
      if (match) {
        clearTimeout(timer);
        resolveUrl(match[1]!);
      }
    });
  });
  child.stdout!.resume();

  return devBackendHandle(
    url,
    () =>
      new Promise<void>((done) => {
        if (child.exitCode !== null) return done();
        child.once("exit", () => done());
        child.kill("SIGTERM");
      }),
  );
}

/** The handle of a development backend listening at `url`. */
export function devBackendHandle(url: string, stop: () => Promise<void>): DevBackend {
  const control = async <T>(path: string, body?: unknown): Promise<T> => {
    const response = await fetch(`${url}/__control/${path}`, {
      method: body === undefined ? "GET" : "POST",
      headers: { "content-type": "application/json" },
      ...(body === undefined ? {} : { body: JSON.stringify(body) }),
    });
    if (!response.ok) throw new Error(`control ${path}: ${response.status} ${await response.text()}`);
    return (await response.json()) as T;
  };
  return {
    url,
    key: devBackendKey,
    control,
    otp: async (email) => (await control<{ code: string }>(`otp?email=${encodeURIComponent(email)}`)).code,
    requests: (target) => control(`requests?target=${encodeURIComponent(target)}`),
    stop,
  };
}
