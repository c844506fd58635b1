import { PanelFrame } from "./Frame";

export interface OfflinePanelProps {
  pendingOut: boolean;
  failedRetries: number;
  signOut: () => void;
}

export function OfflinePanel({ pendingOut, failedRetries, signOut }: OfflinePanelProps) {
  return (
    <PanelFrame>
      <div className="p-4 text-sm">
        <p>Offline. Reconnecting...</p>
        {pendingOut && <p className="text-ink-2">Your clock-out will be sent when you're back online</p>}
        {failedRetries >= 3 && (
          <button
            type="button"
            onClick={() => void signOut()}
            className="mt-3 rounded-sm underline underline-offset-2 outline-none hover:text-ink focus-visible:ring-2 focus-visible:ring-ring/50"
          >
            Sign in again
          </button>
        )}
      </div>
    </PanelFrame>
  );
}
