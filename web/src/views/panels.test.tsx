import { describe, expect, it, vi } from "vitest";
import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { OfflinePanel } from "./OfflinePanel";
import { SignInPanel } from "./SignInPanel";
import { CompanyPanel } from "./CompanyPanel";
import { deferred } from "./testing/fixtures";

describe("OfflinePanel", () => {
  it.each([
    [false, 0, false, false],
    [true, 2, true, false],
    [false, 3, false, true],
    [true, 9, true, true],
  ])("pendingOut %s, failedRetries %d", async (pendingOut, failedRetries, showsPending, offersSignIn) => {
    const signOut = vi.fn();
    render(<OfflinePanel pendingOut={pendingOut} failedRetries={failedRetries} signOut={signOut} />);
    expect(screen.getByText("Offline. Reconnecting...")).toBeInTheDocument();
    expect(screen.queryByText("Your clock-out will be sent when you're back online") !== null).toBe(showsPending);
    const again = screen.queryByRole("button", { name: "Sign in again" });
    expect(again !== null).toBe(offersSignIn);
    if (again) {
      await userEvent.click(again);
      expect(signOut).toHaveBeenCalledTimes(1);
    }
  });
});

describe("SignInPanel", () => {
  const setup = (over: Partial<Parameters<typeof SignInPanel>[0]> = {}) => {
    const props = {
      loginNote: null,
      sendCode: vi.fn(async (_e: string): Promise<string | null> => null),
      verifyCode: vi.fn(async (_e: string, _c: string): Promise<string | null> => null),
      ...over,
    };
    render(<SignInPanel {...props} />);
    return props;
  };

  it.each([
    [null, "Enter your work email. We'll send you a 6-digit code."],
    ["Sign in again with the code we email you.", "Sign in again with the code we email you."],
  ])("shows the note %s as %s", (loginNote, text) => {
    setup({ loginNote });
    expect(screen.getByText(text)).toBeInTheDocument();
  });

  it("focuses the e-mail field and keeps Send code disabled until there is an @", async () => {
    setup();
    const field = screen.getByLabelText("Email");
    expect(field).toHaveFocus();
    expect(field).toHaveAttribute("type", "email");
    expect(field).toBeRequired();
    const send = screen.getByRole("button", { name: "Send code" });
    expect(send).toBeDisabled();
    await userEvent.type(field, "jane");
    expect(send).toBeDisabled();
    await userEvent.type(field, "@x.io");
    expect(send).toBeEnabled();
  });

  it("sends the address trimmed and lower-cased, shows Sending... while it waits, then asks for the code", async () => {
    const answer = deferred<string | null>();
    const props = setup({ sendCode: vi.fn(() => answer.promise) });
    await userEvent.type(screen.getByLabelText("Email"), "  Jane.Doe@Example.COM ");
    await userEvent.click(screen.getByRole("button", { name: "Send code" }));
    expect(props.sendCode).toHaveBeenCalledWith("jane.doe@example.com");
    expect(screen.getByRole("button", { name: "Sending..." })).toBeDisabled();
    answer.resolve(null);
    expect(await screen.findByText("Check your email")).toBeInTheDocument();
    expect(screen.getByText("jane.doe@example.com").parentElement).toHaveTextContent(
      "We sent a 6-digit code to jane.doe@example.com.",
    );
    expect(screen.getByLabelText("6-digit code")).toHaveFocus();
  });

  it("shows the text sendCode returns as an alert and stays on the e-mail step", async () => {
    setup({ sendCode: vi.fn(async () => "Email rate limit exceeded") });
    await userEvent.type(screen.getByLabelText("Email"), "jane@x.io{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent("Email rate limit exceeded");
    expect(screen.getByLabelText("Email")).toHaveValue("jane@x.io");
    expect(screen.getByRole("button", { name: "Send code" })).toBeEnabled();
  });

  async function toCodeStep(props = setup()) {
    await userEvent.type(screen.getByLabelText("Email"), "jane@x.io{Enter}");
    await screen.findByText("Check your email");
    return props;
  }

  it("keeps only digits in the code field, six at most, and enables Sign in at exactly six", async () => {
    await toCodeStep();
    const code = screen.getByLabelText("6-digit code");
    expect(code).toHaveAttribute("inputmode", "numeric");
    expect(code).toHaveAttribute("autocomplete", "one-time-code");
    expect(code).toHaveAttribute("placeholder", "000000");
    const signIn = screen.getByRole("button", { name: "Sign in" });
    await userEvent.type(code, "1a2 b3");
    expect(code).toHaveValue("123");
    expect(signIn).toBeDisabled();
    await userEvent.clear(code);
    await userEvent.click(code);
    await userEvent.paste("12 34 56 78");
    expect(code).toHaveValue("123456");
    expect(signIn).toBeEnabled();
  });

  it("verifies with the remembered address and shows the returned text", async () => {
    const props = await toCodeStep(setup({ verifyCode: vi.fn(async () => "That code didn't work. Check it and try again.") }));
    await userEvent.type(screen.getByLabelText("6-digit code"), "654321");
    await userEvent.click(screen.getByRole("button", { name: "Sign in" }));
    expect(props.verifyCode).toHaveBeenCalledWith("jane@x.io", "654321");
    expect(await screen.findByRole("alert")).toHaveTextContent("That code didn't work. Check it and try again.");
    expect(screen.getByLabelText("6-digit code")).toHaveValue("654321");
  });

  it("shows Checking... while verifying, and a second press starts no second call", async () => {
    const answer = deferred<string | null>();
    const props = await toCodeStep(setup({ verifyCode: vi.fn(() => answer.promise) }));
    await userEvent.type(screen.getByLabelText("6-digit code"), "123456{Enter}");
    const busy = screen.getByRole("button", { name: "Checking..." });
    expect(busy).toBeDisabled();
    await userEvent.type(screen.getByLabelText("6-digit code"), "{Enter}");
    expect(props.verifyCode).toHaveBeenCalledTimes(1);
    answer.resolve(null);
    expect(await screen.findByRole("button", { name: "Sign in" })).toBeInTheDocument();
  });

  it("goes back with Use a different email, keeping the address and clearing the code and error", async () => {
    await toCodeStep(setup({ verifyCode: vi.fn(async () => "nope") }));
    await userEvent.type(screen.getByLabelText("6-digit code"), "123456{Enter}");
    await screen.findByRole("alert");
    await userEvent.click(screen.getByRole("button", { name: "Use a different email" }));
    expect(screen.getByLabelText("Email")).toHaveValue("jane@x.io");
    expect(screen.queryByRole("alert")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Send code" }));
    expect(await screen.findByLabelText("6-digit code")).toHaveValue("");
  });

  it("shows no answer once the panel has gone away", async () => {
    const answer = deferred<string | null>();
    const consoleError = vi.spyOn(console, "error");
    const props = { loginNote: null, sendCode: vi.fn(() => answer.promise), verifyCode: vi.fn(async () => null) };
    const view = render(<SignInPanel {...props} />);
    await userEvent.type(screen.getByLabelText("Email"), "jane@x.io{Enter}");
    view.unmount();
    answer.resolve("late");
    await answer.promise;
    expect(consoleError).not.toHaveBeenCalled();
  });
});

describe("CompanyPanel", () => {
  const companies = [
    { company_id: "b", company_name: "Beta Works", member_id: "m2" },
    { company_id: "a", company_name: "Acme Studio", member_id: "m1" },
  ];
  const setup = (list = companies, join = vi.fn(async (_c: string): Promise<string | null> => null)) => {
    const props = { email: "jane@x.io", companies: list, joinCompany: join, openCompany: vi.fn(async () => true), signOut: vi.fn() };
    render(<CompanyPanel {...props} />);
    return props;
  };

  it("lists the companies in the order received and opens the chosen one", async () => {
    const props = setup();
    expect(screen.getByText("Pick a company")).toBeInTheDocument();
    const rows = screen.getAllByRole("button").filter((b) => b.textContent !== "Sign out");
    expect(rows.map((r) => r.textContent)).toEqual(["Beta Works", "Acme Studio"]);
    await userEvent.click(rows[1]!);
    expect(props.openCompany).toHaveBeenCalledWith(companies[1]);
  });

  it("shows the signed-in address and Sign out in the footer", async () => {
    const props = setup();
    expect(screen.getByRole("contentinfo")).toHaveTextContent("jane@x.io");
    await userEvent.click(screen.getByRole("button", { name: "Sign out" }));
    expect(props.signOut).toHaveBeenCalledTimes(1);
  });

  it("offers the invite form with no companies; blanks keep Join company disabled", async () => {
    setup([]);
    expect(screen.getByText("No company yet")).toBeInTheDocument();
    expect(screen.getByText(/Ask your manager/)).toHaveTextContent(
      "Ask your manager for an invite to jane@x.io, or enter the invite code they gave you.",
    );
    const field = screen.getByLabelText("Invite code");
    expect(field).toHaveAttribute("autocapitalize", "off");
    const join = screen.getByRole("button", { name: "Join company" });
    await userEvent.type(field, "   ");
    expect(join).toBeDisabled();
  });

  it("joins with the code as typed, shows Joining..., and shows a returned text under the field", async () => {
    const answer = deferred<string | null>();
    const props = setup([], vi.fn(() => answer.promise));
    await userEvent.type(screen.getByLabelText("Invite code"), " AB-12 ");
    await userEvent.click(screen.getByRole("button", { name: "Join company" }));
    expect(props.joinCompany).toHaveBeenCalledWith(" AB-12 ");
    expect(screen.getByRole("button", { name: "Joining..." })).toBeDisabled();
    answer.resolve("That invite code doesn't work.");
    expect(await screen.findByRole("alert")).toHaveTextContent("That invite code doesn't work.");
    expect(screen.getByLabelText("Invite code")).toHaveValue(" AB-12 ");
  });
});
