/** RFC 3339 in UTC with milliseconds and Z for Unix milliseconds; text passes unchanged. */
export function toIsoTime(value: number | string): string {
  return typeof value === "string" ? value : new Date(value).toISOString();
}

/** The IANA zone the platform resolves for the page, "UTC" when it resolves none. */
export function localTimeZone(): string {
  try {
    const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
    return zone ? zone : "UTC";
  } catch {
    return "UTC";
  }
}
