import { useState, type FormEvent } from "react";
import { Building2, ChevronRight } from "lucide-react";
import type { TrackerState } from "../tracker/types";
import { Button } from "./Button";
import { PanelFrame, PanelHeading } from "./Frame";
import { ErrorLine, TextField } from "./TextField";
import { useMounted } from "./useMounted";

type Membership = TrackerState["companies"][number];

export interface CompanyPanelProps {
  email: string;
  companies: Membership[];
  joinCompany: (code: string) => Promise<string | null>;
  openCompany: (membership: Membership) => Promise<boolean>;
  signOut: () => void;
}

export function CompanyPanel({ email, companies, joinCompany, openCompany, signOut }: CompanyPanelProps) {
  const footer = (
    <>
      <span className="min-w-0 flex-1 truncate">{email}</span>
      <Button variant="ghost" size="xs" onClick={() => void signOut()}>
        Sign out
      </Button>
    </>
  );
  return (
    <PanelFrame footer={footer}>
      {companies.length > 0 ? (
        <CompanyList companies={companies} openCompany={openCompany} />
      ) : (
        <InviteForm email={email} joinCompany={joinCompany} />
      )}
    </PanelFrame>
  );
}

function CompanyList({ companies, openCompany }: Pick<CompanyPanelProps, "companies" | "openCompany">) {
  return (
    <div className="flex animate-fade-in flex-col gap-2">
      <PanelHeading>Pick a company</PanelHeading>
      {companies.map((membership) => (
        <button
          key={membership.company_id}
          type="button"
          onClick={() => void openCompany(membership)}
          className="flex w-full items-center gap-3 rounded-xl bg-card px-3 py-2.5 text-left ring-1 ring-hairline outline-none transition-colors duration-150 hover:bg-hover focus-visible:ring-2 focus-visible:ring-ring/50"
        >
          <Building2 className="size-4 shrink-0 text-ink-3" />
          <span className="min-w-0 flex-1 truncate text-[13px] font-medium">{membership.company_name}</span>
          <ChevronRight className="size-4 shrink-0 text-ink-3" />
        </button>
      ))}
    </div>
  );
}

function InviteForm({ email, joinCompany }: Pick<CompanyPanelProps, "email" | "joinCompany">) {
  const mounted = useMounted();
  const [code, setCode] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  async function submit(event: FormEvent) {
    event.preventDefault();
    if (busy || code.trim() === "") return;
    setBusy(true);
    setError(null);
    const failure = await joinCompany(code);
    if (!mounted.current) return;
    setBusy(false);
    if (failure) setError(failure);
  }

  return (
    <form onSubmit={submit} className="flex animate-fade-in flex-col gap-3">
      <PanelHeading>No company yet</PanelHeading>
      <p className="text-[13px] text-ink-2">
        Ask your manager for an invite to {email}, or enter the invite code they gave you.
      </p>
      <TextField
        label="Invite code"
        placeholder="Invite code"
        autoCapitalize="off"
        autoCorrect="off"
        spellCheck={false}
        value={code}
        onChange={(e) => setCode(e.target.value)}
      />
      <ErrorLine>{error}</ErrorLine>
      <Button type="submit" className="h-10 w-full" disabled={busy || code.trim() === ""}>
        {busy ? "Joining..." : "Join company"}
      </Button>
    </form>
  );
}
