import { useState, type FormEvent } from "react";
import { Button } from "./Button";
import { PanelFrame, PanelHeading } from "./Frame";
import { ErrorLine, TextField } from "./TextField";
import { useMounted } from "./useMounted";

export interface SignInPanelProps {
  loginNote: string | null;
  sendCode: (email: string) => Promise<string | null>;
  verifyCode: (email: string, code: string) => Promise<string | null>;
}

const defaultNote = "Enter your work email. We'll send you a 6-digit code.";

export function SignInPanel({ loginNote, sendCode, verifyCode }: SignInPanelProps) {
  const mounted = useMounted();
  const [email, setEmail] = useState("");
  const [sentTo, setSentTo] = useState<string | null>(null);
  const [code, setCode] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  async function submitEmail(event: FormEvent) {
    event.preventDefault();
    if (busy) return;
    setBusy(true);
    setError(null);
    const address = email.trim().toLowerCase();
    const failure = await sendCode(address);
    if (!mounted.current) return;
    setBusy(false);
    if (failure) setError(failure);
    else setSentTo(address);
  }

  async function submitCode(event: FormEvent) {
    event.preventDefault();
    if (busy || sentTo === null) return;
    setBusy(true);
    setError(null);
    const failure = await verifyCode(sentTo, code.trim());
    if (!mounted.current) return;
    setBusy(false);
    if (failure) setError(failure);
  }

  return (
    <PanelFrame>
      {sentTo === null ? (
        <form key="email" onSubmit={submitEmail} className="flex animate-fade-in flex-col gap-3">
          <PanelHeading>Sign in</PanelHeading>
          <p className="text-[13px] text-ink-2">{loginNote ?? defaultNote}</p>
          <TextField
            label="Email"
            type="email"
            autoComplete="email"
            required
            autoFocus
            placeholder="jane@company.com"
            value={email}
            onChange={(e) => setEmail(e.target.value)}
          />
          <ErrorLine>{error}</ErrorLine>
          <Button type="submit" className="h-10 w-full" disabled={busy || !email.includes("@")}>
            {busy ? "Sending..." : "Send code"}
          </Button>
        </form>
      ) : (
        <form key="code" onSubmit={submitCode} className="flex animate-fade-in flex-col gap-3">
          <PanelHeading>Check your email</PanelHeading>
          <p className="text-[13px] text-ink-2">
            We sent a 6-digit code to <span className="font-medium text-ink">{sentTo}</span>.
          </p>
          <TextField
            label="6-digit code"
            inputMode="numeric"
            autoComplete="one-time-code"
            autoFocus
            placeholder="000000"
            value={code}
            // Digits are kept from the whole pasted text before cutting at six, so a
            // code pasted with blanks in it still arrives whole.
            onChange={(e) => setCode(e.target.value.replace(/\D/g, "").slice(0, 6))}
            className="text-center font-mono text-[18px] tracking-[0.3em]"
          />
          <ErrorLine>{error}</ErrorLine>
          <Button type="submit" className="h-10 w-full" disabled={busy || !/^\d{6}$/.test(code)}>
            {busy ? "Checking..." : "Sign in"}
          </Button>
          <Button
            variant="ghost"
            className="w-full"
            onClick={() => {
              setSentTo(null);
              setCode("");
              setError(null);
            }}
          >
            Use a different email
          </Button>
        </form>
      )}
    </PanelFrame>
  );
}
