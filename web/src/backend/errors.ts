import type { BackendError } from "./types";

export type RefusalCode =
  | "consent_required"
  | "consent_mismatch"
  | "clocked_in_elsewhere"
  | "photo_required"
  | "member_removed"
  | "not_a_member"
  | "invalid_code"
  | "plan_required"
  | "not_authenticated"
  | "email_not_verified"
  | "not_clocked_in";

export const defaultErrorText = "Something went wrong. Try again.";

const userTexts: Readonly<Record<string, string>> = Object.freeze({
  consent_required: "Please read and agree first.",
  consent_mismatch: "The settings changed. Please read them again.",
  clocked_in_elsewhere: "You're clocked in at another company.",
  photo_required: "Your manager asks for a clock-in photo. This version can't take one yet.",
  member_removed: "You were removed from this company.",
  not_a_member: "You're not a member of this company.",
  invalid_code: "That invite code doesn't work.",
  plan_required: "Your company's plan doesn't include that.",
});

const codePattern = /^[a-z][a-z_]*$/;

/**
 * The backend's refusal code carried by an error, or undefined. Anything
 * else (no connection, a server failure, a message that is not one
 * snake_case word) counts as being offline.
 */
export function errorCode(error: Pick<BackendError, "message"> | { message?: unknown } | null | undefined): string | undefined {
  const message = error?.message;
  return typeof message === "string" && codePattern.test(message) ? message : undefined;
}

/** The user text of a refusal code; the default text for any other code or none. */
export function errorText(code: string | null | undefined): string {
  return (code && Object.hasOwn(userTexts, code) ? userTexts[code] : undefined) ?? defaultErrorText;
}
