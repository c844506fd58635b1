import { describe, expect, it } from "vitest";
import { authStorageKey, defaultErrorText, errorCode, errorText, localTimeZone, toIsoTime } from "./index";
import { joinCompanyParams, trackerClockInParams, trackerReportParams } from "./rpc";

describe("errorCode", () => {
  it.each([
    ["not_clocked_in", "not_clocked_in"],
    ["consent_required", "consent_required"],
    ["a", "a"],
    ["Not_clocked_in", undefined],
    ["code2", undefined],
    ["not clocked", undefined],
    ["error: invalid_code", undefined],
    ["_leading", undefined],
    ["", undefined],
    ["TypeError: fetch failed", undefined],
    ["invalid_code\n", undefined],
  ])("of the message %j is %j", (message, code) => {
    expect(errorCode({ message })).toBe(code);
  });

  it("is none without an error or without a text message", () => {
    expect(errorCode(null)).toBeUndefined();
    expect(errorCode(undefined)).toBeUndefined();
    expect(errorCode({ message: 42 })).toBeUndefined();
  });
});

describe("errorText", () => {
  it.each([
    ["consent_required", "Please read and agree first."],
    ["consent_mismatch", "The settings changed. Please read them again."],
    ["clocked_in_elsewhere", "You're clocked in at another company."],
    ["photo_required", "Your manager asks for a clock-in photo. This version can't take one yet."],
    ["member_removed", "You were removed from this company."],
    ["not_a_member", "You're not a member of this company."],
    ["invalid_code", "That invite code doesn't work."],
    ["plan_required", "Your company's plan doesn't include that."],
    ["not_clocked_in", defaultErrorText],
    ["not_authenticated", defaultErrorText],
    ["constructor", defaultErrorText],
    ["", defaultErrorText],
    [undefined, defaultErrorText],
  ])("of %j", (code, text) => {
    expect(errorText(code)).toBe(text);
  });
  it("defaults to the fixed text", () => expect(defaultErrorText).toBe("Something went wrong. Try again."));
});

describe("times and zone", () => {
  it("formats Unix milliseconds as UTC text and passes text through", () => {
    expect(toIsoTime(0)).toBe("1970-01-01T00:00:00.000Z");
    expect(toIsoTime(1_700_000_000_000)).toBe("2023-11-14T22:13:20.000Z");
    expect(toIsoTime("2024-03-31T01:00:00+02:00")).toBe("2024-03-31T01:00:00+02:00");
  });
  it("resolves an IANA zone name", () => {
    expect(localTimeZone()).toBe(Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC");
  });
});

describe("authStorageKey", () => {
  it.each([
    ["https://abc.supabase.co", "sb-abc-auth-token"],
    ["https://abc", "sb-abc-auth-token"],
    ["http://127.0.0.1:54321", "sb-127-auth-token"],
  ])("of %s is %s", (url, key) => expect(authStorageKey(url)).toBe(key));
});

describe("parameter builders", () => {
  it("trims the invite code at both ends", () => {
    expect(joinCompanyParams("  AB-12 \n")).toStrictEqual({ p_code: "AB-12" });
  });
  it("clocks in with no photo, the zone, the OS and the version", () => {
    expect(trackerClockInParams("c1")).toStrictEqual({
      p_company: "c1",
      p_photo_result: null,
      p_photo_key: null,
      p_timezone: localTimeZone(),
      p_os: "windows",
      p_version: "0.1.0",
    });
  });
  it("sends ended_at only for a clock-out report, and only known change fields", () => {
    const batch = {
      changes: [{ seq: 5, at: "2024-01-01T00:00:00.000Z", status: "working", app: "Code", kind: undefined }],
      samples: [{ bucket_start: "2024-01-01T00:00:00.000Z", pct: 40 }],
    };
    expect(trackerReportParams("c1", batch)).toStrictEqual({
      p_company: "c1",
      p_batch: {
        changes: [{ seq: 5, at: "2024-01-01T00:00:00.000Z", status: "working", app: "Code" }],
        samples: [{ bucket_start: "2024-01-01T00:00:00.000Z", pct: 40 }],
      },
    });
    expect(trackerReportParams("c1", batch, 0).p_batch.ended_at).toBe("1970-01-01T00:00:00.000Z");
  });
});
