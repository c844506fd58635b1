import { bridgeOperations, type NativeBridge, type ObservationBatch } from "../bridge/types";
import {
  errorCode,
  errorText,
  frontEndVersion,
  localTimeZone,
  storageKeys,
  trackerClockInParams,
  type DayRecord,
  type Membership,
  type TrackerConfig,
} from "../backend";
import type { ReportQueue } from "../queue";
import { clockOutFlow, flushPendingClockOut } from "../report/clockOutFlow";
import {
  badCodeText,
  noConnectionText,
  offlineClockOutText,
  signInAgainNote,
  updateWaitsText,
  type Notice,
} from "../report/notices";
import type { ReportContext, Rpc } from "../report/sendReport";
import { sendReport } from "../report/sendReport";
import { logTickGap } from "../report/tickGaps";
import { nextShotTime, SHOT_WINDOW_MS } from "../shots/nextShotTime";
import {
  captureAndBegin,
  loadShotRetries,
  retryShots,
  storeShotRetries,
  uploadShot,
  type ShotTicket,
  type UploadContext,
} from "../shots/upload";
import type { AuthEvent, AuthPort, AuthSession } from "./auth";
import { buildLiveModel, buildWorkerProfile, isClockedIn, trackingArgs } from "./model";
import type { CardView, LiveModel, Phase, TrackerOperations, TrackerResult, TrackerState, WorkerProfile } from "./types";

export const FRONTEND_VERSION = frontEndVersion;
export const COMPANY_KEY = storageKeys.company;
export const USER_KEY = storageKeys.user;
export const REPORT_INTERVAL_MS = 60_000;
export const CONFIG_REFRESH_MS = 300_000;
export const UPDATE_POLL_MS = 60_000;
export const CLOCK_MS = 1_000;
export const STARTUP_FIRST_DELAY_MS = 1_000;
export const STARTUP_MAX_DELAY_MS = 60_000;

type TextStorage = Pick<Storage, "getItem" | "setItem">;

/** Where the page's visibility and focus come from. */
export interface PageSignals {
  hidden(): boolean;
  /** Calls back when the page's visibility changes or its window gains focus. */
  onWake(callback: () => void): () => void;
}

export interface TrackerDeps {
  bridge: () => Promise<NativeBridge>;
  rpc: Rpc;
  auth: AuthPort;
  storage: TextStorage;
  queue: ReportQueue;
  /** Shows one short message to the worker (a toast). */
  notify: (text: string) => void;
  /** The web application's origin, which issues upload URLs. */
  origin: string;
  /** Where the client keeps its session in the credential store. */
  authStorageKey: string;
  fetch?: typeof fetch;
  random?: () => number;
  now?: () => number;
  warn?: (text: string) => void;
  page?: PageSignals;
}

/** State that the derived models and the effects depend on. */
interface Core extends Omit<TrackerState, "live" | "worker"> {
  today: DayRecord | null;
  lastStatus: string | null;
  resolved: boolean;
}

interface StartupLoop {
  stopped: boolean;
  timer: ReturnType<typeof setTimeout> | undefined;
  delay: number;
}

interface ReportLoopRun {
  stopped: boolean;
  timer: ReturnType<typeof setInterval>;
  /** When the settings were last asked for (or the loop started). */
  measure: number;
}

const membershipCodes = new Set(["member_removed", "not_a_member"]);
const consentCodes = new Set(["consent_required", "consent_mismatch"]);


/** A thrown failure of a remote call reads as an error without a code: offline. */
async function safeRpc(rpc: Rpc, name: string, params: Record<string, unknown>): ReturnType<Rpc> {
  try {
    return await rpc(name, params);
  } catch (failure) {
    const message = failure instanceof Error ? failure.message : String(failure);
    return { data: null, error: { message: `offline: ${message}` } };
  }
}

function isCorruptSecret(failure: unknown): boolean {
  if (failure === "corrupt_secret") return true;
  return failure instanceof Error ? failure.message === "corrupt_secret" : false;
}

function defaultPage(): PageSignals {
  const doc = typeof document === "undefined" ? undefined : document;
  const win = typeof window === "undefined" ? undefined : window;
  return {
    hidden: () => doc?.visibilityState === "hidden",
    onWake(callback) {
      doc?.addEventListener("visibilitychange", callback);
      win?.addEventListener("focus", callback);
      return () => {
        doc?.removeEventListener("visibilitychange", callback);
        win?.removeEventListener("focus", callback);
      };
    },
  };
}

/**
 * The worker's day as plain state and flows. `useTracker` binds it to React;
 * tests drive it directly. Every flow that waits notes the session generation
 * (and the open company) first and changes nothing when either moved on.
 */
export class TrackerController {
  private readonly deps: TrackerDeps;
  private readonly now: () => number;
  private readonly random: () => number;
  private readonly page: PageSignals;
  readonly queue: ReportQueue;

  private core: Core;
  private snapshot: TrackerResult;
  private readonly listeners = new Set<() => void>();
  private readonly ops: TrackerOperations;

  private liveKey: unknown[] = [];
  private live: LiveModel;
  private workerKey: unknown[] = [];
  private worker: WorkerProfile;

  private sessionGen = 0;
  private loadGen = 0;
  private openCompanyId: string | null = null;
  private userId: string | null = null;
  private verifying = false;
  private verifyStarts = 0;
  private signingOut = false;

  private bridgePromise: Promise<NativeBridge> | undefined;
  private startup: StartupLoop | undefined;
  private unsubscribeAuth: (() => void) | undefined;
  private unsubscribePage: (() => void) | undefined;
  private clockTimer: ReturnType<typeof setInterval> | undefined;
  private updateTimer: ReturnType<typeof setInterval> | undefined;
  private running = false;

  private reportLoop: ReportLoopRun | undefined;
  private reportLoopKey = "";
  private installKey: unknown[] = [];
  private shotKey: unknown[] = [];
  private configVersion = 0;

  /** Previous report tick, or the last successful clock-in when later. */
  private lastTickAt: number | null = null;
  /** 0 while no screenshot is scheduled. */
  private nextShotAt = 0;
  private shotRetries: ShotTicket[];
  private retryPassRunning = false;
  private readonly inFlight = new Set<Promise<unknown>>();

  constructor(deps: TrackerDeps) {
    this.deps = deps;
    this.now = deps.now ?? Date.now;
    this.random = deps.random ?? Math.random;
    this.page = deps.page ?? defaultPage();
    this.queue = deps.queue;
    this.shotRetries = loadShotRetries(deps.storage);
    this.core = {
      phase: "loading",
      failedRetries: 0,
      pendingOut: false,
      email: "",
      loginNote: null,
      companies: [],
      company: null,
      config: null,
      view: "home",
      notice: null,
      now: this.now(),
      startAtLogin: true,
      hideOnBlur: true,
      updateVersion: null,
      today: null,
      lastStatus: null,
      resolved: false,
    };
    this.ops = {
      setView: (view) => this.update({ view }),
      dismissNotice: () => this.update({ notice: null }),
      setStartAtLogin: (on) => this.track(this.setStartAtLogin(on)),
      setHideOnBlur: (on) => this.track(this.setHideOnBlur(on)),
      updateNow: () => this.track(this.updateNow()),
      openCameraSettings: () => this.track(this.openCameraSettings()),
      sendCode: (email) => this.track(this.sendCode(email)),
      verifyCode: (email, code) => this.track(this.verifyCode(email, code)),
      joinCompany: (code) => this.track(this.joinCompany(code)),
      openCompany: (membership) => this.track(this.openCompany(membership)),
      agree: () => this.track(this.agree()),
      clockIn: () => this.track(this.clockIn()),
      clockOut: () => this.track(this.clockOut()),
      signOut: () => this.track(this.signOut()),
    };
    this.live = this.buildLive();
    this.worker = this.buildWorker();
    this.snapshot = this.makeSnapshot();
  }

  // ---- binding -------------------------------------------------------------

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getSnapshot = (): TrackerResult => this.snapshot;

  /** Starts the page's timers, the session events and the start-up loop. */
  start(): void {
    if (this.running) return;
    this.running = true;
    this.unsubscribeAuth = this.deps.auth.onAuthStateChange((event, session) => this.onAuthEvent(event, session));
    this.unsubscribePage = this.page.onWake(() => this.update({ now: this.now() }));
    this.clockTimer = setInterval(() => this.update({ now: this.now() }), CLOCK_MS);
    this.updateTimer = setInterval(() => void this.track(this.pollUpdate()), UPDATE_POLL_MS);
    void this.track(this.pollUpdate());
    this.startStartupLoop();
    this.runEffects();
  }

  /** Ends the hook: loops, timers and subscriptions stop; flows in flight finish quietly. */
  stop(): void {
    if (!this.running) return;
    this.running = false;
    this.stopStartupLoop();
    this.unsubscribeAuth?.();
    this.unsubscribePage?.();
    clearInterval(this.clockTimer);
    clearInterval(this.updateTimer);
    this.stopReportLoop();
  }

  /** Resolves once no flow started by the controller is still waiting. */
  async idle(): Promise<void> {
    while (this.inFlight.size > 0) await Promise.allSettled([...this.inFlight]);
  }

  private track<T>(work: Promise<T>): Promise<T> {
    this.inFlight.add(work);
    const done = () => this.inFlight.delete(work);
    work.then(done, done);
    return work;
  }

  // ---- state ---------------------------------------------------------------

  private update(patch: Partial<Core>): void {
    let changed = false;
    for (const key of Object.keys(patch) as (keyof Core)[]) {
      if (this.core[key] !== patch[key]) {
        changed = true;
        break;
      }
    }
    if (!changed) return;
    if ("config" in patch && patch.config !== this.core.config) this.configVersion += 1;
    this.core = { ...this.core, ...patch };
    this.refresh();
  }

  private buildLive(): LiveModel {
    const { today, now, lastStatus, pendingOut } = this.core;
    this.liveKey = [today, now, lastStatus, pendingOut];
    return buildLiveModel(pendingOut ? null : today, now, lastStatus);
  }

  private buildWorker(): WorkerProfile {
    const { company, email } = this.core;
    this.workerKey = [company, email];
    const zone = localTimeZone();
    return buildWorkerProfile(company?.member_id ?? null, email, zone, FRONTEND_VERSION);
  }

  private makeSnapshot(): TrackerResult {
    const { today: _t, lastStatus: _l, resolved: _r, ...shown } = this.core;
    return { ...shown, live: this.live, worker: this.worker, ...this.ops };
  }

  private refresh(): void {
    const { today, now, lastStatus, pendingOut, company, email } = this.core;
    if (!sameList(this.liveKey, [today, now, lastStatus, pendingOut])) this.live = this.buildLive();
    if (!sameList(this.workerKey, [company, email])) this.worker = this.buildWorker();
    this.snapshot = this.makeSnapshot();
    for (const listener of [...this.listeners]) listener();
    this.runEffects();
  }

  /** Whether the worker counts as clocked in for reports and screenshots. */
  private clockedIn(): boolean {
    return isClockedIn(this.core.today) && !this.core.pendingOut;
  }

  private clockOutPending(): boolean {
    return this.queue.pendingClockOut() !== null;
  }

  // ---- the hook's bridge ---------------------------------------------------

  private bridge(): Promise<NativeBridge> {
    this.bridgePromise ??= this.deps.bridge().then((native) => {
      const copy = {} as Record<string, unknown>;
      for (const name of bridgeOperations) {
        copy[name] = (...args: unknown[]) => (native[name] as (...a: unknown[]) => unknown)(...args);
      }
      copy.takeObservations = async (): Promise<ObservationBatch> => {
        const batch = await native.takeObservations();
        const last = batch.changes[batch.changes.length - 1];
        if (last) this.update({ lastStatus: last.status });
        return batch;
      };
      return copy as unknown as NativeBridge;
    });
    return this.bridgePromise;
  }

  // ---- shared operations ---------------------------------------------------

  async resetSession(keepQueue = false): Promise<void> {
    this.sessionGen += 1;
    this.loadGen += 1;
    this.openCompanyId = null;
    this.update({ resolved: false });
    const native = await this.bridge();
    await native.setSessionState(false, false);
    await native.discardObservations();
    await native.setTrayState(false);
    if (!keepQueue) {
      this.queue.clear();
      this.queue.clearClockOut();
    }
    this.update({ config: null, today: null, lastStatus: null, pendingOut: this.clockOutPending() });
  }

  async signOutWithNote(note: string | null): Promise<void> {
    this.signingOut = true;
    this.stopStartupLoop();
    await this.resetSession(true);
    await this.deps.auth.stopAutoRefresh();
    try {
      await this.deps.auth.signOutLocal();
    } catch {
      // A local sign-out that fails still ends with the stored session deleted.
    }
    const native = await this.bridge();
    await native.secretDelete(this.deps.authStorageKey);
    this.userId = null;
    this.update({ company: null, loginNote: note, phase: "signed-out", resolved: true });
    await native.setSessionState(true, this.clockOutPending());
  }

  async signOut(): Promise<void> {
    await this.signOutWithNote(null);
  }

  /** Acts on authentication and membership refusals; gives the code, if any. */
  handleBackendError(error: { message: string } | null | undefined): string | null {
    const code = errorCode(error) ?? null;
    if (code === "email_not_verified" || code === "not_authenticated") {
      void this.track(this.signOutWithNote(signInAgainNote)).catch(() => {});
    } else if (code !== null && membershipCodes.has(code)) {
      this.deps.notify(errorText(code));
      void this.track(this.resetSession(false)).catch(() => {});
      this.update({ company: null, phase: "no-company" });
    }
    return code;
  }

  async applyTracking(config: TrackerConfig, on: boolean): Promise<void> {
    const native = await this.bridge();
    try {
      await native.setTracking(trackingArgs(config, on));
    } catch {
      // The native side keeps its previous settings; the next refresh tries again.
    }
    try {
      await native.setTrayState(on);
    } catch {
      // The tray follows at the next refresh with the settings.
    }
  }

  async refreshDay(
    companyId: string,
    options: { configToo?: boolean } = {},
  ): Promise<{ cfg: TrackerConfig | null; today: DayRecord | null }> {
    const none = { cfg: null, today: null };
    const generation = this.sessionGen;
    const stale = () => generation !== this.sessionGen || this.openCompanyId !== companyId;
    const params = { p_company: companyId };
    const [dayReply, configReply] = await Promise.all([
      safeRpc(this.deps.rpc, "tracker_today", params),
      options.configToo ? safeRpc(this.deps.rpc, "tracker_config", params) : Promise.resolve(null),
    ]);
    if (stale()) return none;
    if (dayReply.error || configReply?.error) {
      this.handleBackendError(dayReply.error ?? configReply?.error);
      return none;
    }
    const today = (dayReply.data as DayRecord | null) ?? null;
    let cfg: TrackerConfig | null = null;
    if (configReply) {
      cfg = configReply.data as TrackerConfig;
      const consentView = cfg?.consented === false && this.core.view === "home";
      this.update({ today, config: cfg, ...(consentView ? { view: "consent" as CardView } : {}) });
      await this.applyTracking(cfg, isClockedIn(today) && !this.clockOutPending());
      if (stale()) return { cfg, today };
    } else {
      this.update({ today });
    }
    const native = await this.bridge();
    await native.setSessionState(true, isClockedIn(today) || this.clockOutPending());
    if (stale()) return { cfg, today };
    this.update({ resolved: true });
    return { cfg, today };
  }

  async loadCompanies(): Promise<boolean> {
    this.loadGen += 1;
    const generation = this.loadGen;
    this.update({ resolved: false });
    const native = await this.bridge();
    await native.setSessionState(false, false);
    await safeRpc(this.deps.rpc, "accept_invites", {});
    if (generation !== this.loadGen) return false;
    const reply = await safeRpc(this.deps.rpc, "tracker_companies", {});
    if (generation !== this.loadGen) return false;
    if (reply.error) {
      if (this.handleBackendError(reply.error)) return true;
      this.update({ phase: "offline" });
      return false;
    }
    const companies = (reply.data as Membership[] | null) ?? [];
    this.update({ companies });
    if (companies.length === 0) {
      this.update({ phase: "no-company" });
      return true;
    }
    const stored = this.deps.storage.getItem(COMPANY_KEY);
    const remembered = companies.find((company) => company.company_id === stored);
    const only = companies.length === 1 ? companies[0] : undefined;
    const chosen = remembered ?? only;
    if (chosen) return this.openCompany(chosen);
    this.update({ phase: "pick" });
    return true;
  }

  async openCompany(membership: Membership): Promise<boolean> {
    const native = await this.bridge();
    if (this.openCompanyId !== membership.company_id) {
      if (this.openCompanyId !== null) await this.resetSession(false);
      else await native.discardObservations();
      this.openCompanyId = membership.company_id;
    }
    this.update({ resolved: false });
    await native.setSessionState(false, false);
    try {
      this.deps.storage.setItem(COMPANY_KEY, membership.company_id);
    } catch {
      // Only the next start's choice depends on it.
    }
    this.update({ company: membership, view: "home", notice: null });
    const generation = this.sessionGen;
    const { cfg, today } = await this.refreshDay(membership.company_id, { configToo: true });
    if (!cfg) {
      if (generation !== this.sessionGen) return true;
      this.update({ phase: "offline" });
      return false;
    }
    if (isClockedIn(today) && !this.clockOutPending()) this.nextShotAt = nextShotTime(this.now(), this.random);
    native.autostartGet().then(
      (on) => this.update({ startAtLogin: on }),
      () => {},
    );
    native.hideOnBlurGet().then(
      (on) => this.update({ hideOnBlur: on }),
      () => {},
    );
    this.update({ pendingOut: this.clockOutPending(), phase: "ready" });
    return true;
  }

  // ---- start-up ------------------------------------------------------------

  private startStartupLoop(): void {
    const loop: StartupLoop = { stopped: false, timer: undefined, delay: STARTUP_FIRST_DELAY_MS };
    this.startup = loop;
    void this.track(this.runStartupAttempt(loop));
  }

  private stopStartupLoop(): void {
    const loop = this.startup;
    if (!loop) return;
    loop.stopped = true;
    clearTimeout(loop.timer);
  }

  private async runStartupAttempt(loop: StartupLoop): Promise<void> {
    let done = false;
    try {
      done = await this.startupAttempt(loop);
    } catch (failure) {
      if (isCorruptSecret(failure)) {
        await this.signOutWithNote(null);
        return;
      }
      if (!loop.stopped) this.update({ phase: "offline" });
    }
    if (done) {
      loop.stopped = true;
      this.update({ failedRetries: 0 });
      return;
    }
    if (loop.stopped) return;
    this.update({ failedRetries: this.core.failedRetries + 1 });
    const wait = loop.delay;
    loop.delay = Math.min(loop.delay * 2, STARTUP_MAX_DELAY_MS);
    loop.timer = setTimeout(() => void this.track(this.runStartupAttempt(loop)), wait);
  }

  private async startupAttempt(loop: StartupLoop): Promise<boolean> {
    if (loop.stopped || this.verifying) return false;
    const { session, error } = await this.deps.auth.getSession();
    if (loop.stopped) return false;
    this.update({ pendingOut: this.clockOutPending() });
    if (error?.message === "corrupt_secret") {
      await this.signOutWithNote(null);
      return true;
    }
    const clientError = error?.status !== undefined && error.status >= 400 && error.status <= 499 && error.status !== 429;
    if (error && !clientError) {
      this.update({ phase: "offline" });
      return false;
    }
    if (session && !error) {
      const stored = this.deps.storage.getItem(USER_KEY);
      if (stored && stored !== session.user.id) await this.resetSession(false);
      this.rememberUser(session.user.id);
      this.update({ email: session.user.email ?? "" });
      return this.loadCompanies();
    }
    await this.resetSession(true);
    this.update({ resolved: true });
    const native = await this.bridge();
    await native.setSessionState(true, this.clockOutPending());
    this.update({ phase: "signed-out" });
    return true;
  }

  private rememberUser(id: string): void {
    this.userId = id;
    try {
      this.deps.storage.setItem(USER_KEY, id);
    } catch {
      // Without it the next start cannot tell a change of user; nothing else depends on it.
    }
  }

  private onAuthEvent(event: AuthEvent, session: AuthSession | null): void {
    if (this.signingOut) return;
    if (event === "SIGNED_IN" && session && session.user.id !== this.userId) {
      if (this.verifying) return;
      const previous = this.userId ?? this.deps.storage.getItem(USER_KEY);
      const user = session.user;
      this.userId = user.id;
      if (previous === user.id) return;
      const startsAtEvent = this.verifyStarts;
      setTimeout(() => {
        if (this.verifying || this.verifyStarts !== startsAtEvent) return;
        void this.track(
          (async () => {
            if (previous) await this.resetSession(false);
            this.rememberUser(user.id);
            this.update({ email: user.email ?? "" });
            await this.loadCompanies();
          })(),
        ).catch(() => {});
      }, 0);
    } else if (event === "SIGNED_OUT") {
      this.stopStartupLoop();
      this.userId = null;
      void this.track(
        (async () => {
          await this.resetSession(true);
          const native = await this.bridge();
          await native.setSessionState(true, this.clockOutPending());
          this.update({ resolved: true, phase: "signed-out" });
        })(),
      ).catch(() => {});
    }
  }

  // ---- the worker's operations --------------------------------------------

  async sendCode(email: string): Promise<string | null> {
    let error: { message: string } | null;
    try {
      ({ error } = await this.deps.auth.signInWithOtp(email));
    } catch (failure) {
      error = { message: failure instanceof Error ? failure.message : String(failure) };
    }
    if (error) return error.message;
    this.update({ email });
    return null;
  }

  async verifyCode(email: string, code: string): Promise<string | null> {
    this.verifying = true;
    this.verifyStarts += 1;
    this.loadGen += 1;
    try {
      let result: Awaited<ReturnType<AuthPort["verifyOtp"]>>;
      try {
        result = await this.deps.auth.verifyOtp(email, code);
      } catch {
        return badCodeText;
      }
      if (result.error) return badCodeText;
      const previous = this.userId ?? this.deps.storage.getItem(USER_KEY);
      const user = result.user;
      if (user) {
        if (previous && previous !== user.id) await this.resetSession(false);
        await this.deps.auth.startAutoRefresh();
        this.signingOut = false;
        this.rememberUser(user.id);
        this.update({ email: user.email || email });
      }
      this.update({ loginNote: null });
      await this.loadCompanies();
      return null;
    } finally {
      this.verifying = false;
    }
  }

  async joinCompany(code: string): Promise<string | null> {
    const reply = await safeRpc(this.deps.rpc, "join_company", { p_code: code.trim() });
    if (reply.error) return errorText(this.handleBackendError(reply.error));
    await this.loadCompanies();
    return null;
  }

  /** A refusal of the worker's own action is shown once: by the membership handling or by a toast. */
  private announce(code: string | null, offlineText: string | null): void {
    if (code === null) {
      if (offlineText) this.deps.notify(offlineText);
    } else if (!membershipCodes.has(code)) {
      this.deps.notify(errorText(code));
    }
  }

  async agree(): Promise<void> {
    const companyId = this.openCompanyId;
    const config = this.core.config;
    if (!companyId || !config) return;
    const generation = this.sessionGen;
    const reply = await safeRpc(this.deps.rpc, "tracker_consent", { p_company: companyId, p_key: config.consent_key });
    if (generation !== this.sessionGen || this.openCompanyId !== companyId) return;
    if (reply.error) {
      this.announce(this.handleBackendError(reply.error), null);
      await this.refreshDay(companyId, { configToo: true });
      return;
    }
    const { cfg } = await this.refreshDay(companyId, { configToo: true });
    if (cfg) this.update({ view: "home" });
  }

  async clockIn(): Promise<void> {
    const companyId = this.openCompanyId;
    if (!companyId || !this.core.config) return;
    this.update({ resolved: false });
    const native = await this.bridge();
    await native.setSessionState(false, false);
    const generation = this.sessionGen;
    const reply = await safeRpc(
      this.deps.rpc,
      "tracker_clock_in",
      trackerClockInParams(companyId) as unknown as Record<string, unknown>,
    );
    if (generation !== this.sessionGen || this.openCompanyId !== companyId) return;
    if (reply.error) {
      const code = this.handleBackendError(reply.error);
      if (code !== null && consentCodes.has(code)) await this.refreshDay(companyId, { configToo: true });
      this.announce(code, noConnectionText);
      return;
    }
    this.queue.clearClockOut();
    this.update({ pendingOut: false, notice: null, lastStatus: null });
    const { cfg } = await this.refreshDay(companyId, { configToo: true });
    if (cfg) {
      const now = this.now();
      this.lastTickAt = now;
      this.nextShotAt = nextShotTime(now, this.random);
      this.runEffects();
    }
  }

  async clockOut(): Promise<void> {
    const companyId = this.openCompanyId;
    const config = this.core.config;
    if (!companyId || !config) return;
    const native = await this.bridge();
    await native.setSessionState(false, true);
    this.update({ resolved: false });
    const generation = this.sessionGen;
    const outcome = await clockOutFlow({
      rpc: this.deps.rpc,
      native,
      queue: this.queue,
      company: companyId,
      active: () => generation === this.sessionGen,
      now: this.now,
    });
    if (generation !== this.sessionGen) return;
    if (outcome.kind === "refused") {
      this.announce(this.handleBackendError({ message: outcome.code }), null);
      return;
    }
    await this.applyTracking(config, false);
    if (outcome.kind === "offline") {
      this.update({ pendingOut: true });
      this.deps.notify(offlineClockOutText);
      return;
    }
    const { today } = await this.refreshDay(companyId);
    if (generation !== this.sessionGen) return;
    const workedMs = outcome.workedMs ?? today?.tracked_ms ?? 0;
    this.update({ pendingOut: this.clockOutPending(), notice: { kind: "clocked-out", workedMs } });
  }

  async setStartAtLogin(on: boolean): Promise<void> {
    this.update({ startAtLogin: on });
    try {
      await (await this.bridge()).autostartSet(on);
    } catch {
      this.update({ startAtLogin: !on });
    }
  }

  async setHideOnBlur(on: boolean): Promise<void> {
    this.update({ hideOnBlur: on });
    try {
      await (await this.bridge()).hideOnBlurSet(on);
    } catch {
      this.update({ hideOnBlur: !on });
    }
  }

  async openCameraSettings(): Promise<void> {
    await (await this.bridge()).openCameraSettings();
  }

  // ---- updates -------------------------------------------------------------

  private async pollUpdate(): Promise<void> {
    try {
      const version = await (await this.bridge()).updateReady();
      this.update({ updateVersion: version ?? null });
    } catch {
      // The next poll asks again.
    }
  }

  private mayInstall(): boolean {
    return this.core.resolved && !isClockedIn(this.core.today) && !this.core.pendingOut && !this.clockOutPending();
  }

  private async install(): Promise<void> {
    try {
      await (await this.bridge()).installUpdate();
    } catch {
      // The native side refuses while the session is unsettled; the next change asks again.
    }
  }

  async updateNow(): Promise<void> {
    if (!this.mayInstall()) {
      this.deps.notify(updateWaitsText);
      return;
    }
    await this.install();
  }

  // ---- effects ---------------------------------------------------------------

  private runEffects(): void {
    if (!this.running) return;
    const { phase, config, pendingOut, updateVersion, resolved, today, now } = this.core;

    const loopKey = [phase, this.openCompanyId, this.configVersion, isClockedIn(today), pendingOut].join("|");
    if (loopKey !== this.reportLoopKey) {
      this.reportLoopKey = loopKey;
      this.stopReportLoop();
      if (phase === "ready" && this.openCompanyId !== null && config) this.startReportLoop();
    }

    const installKey = [updateVersion, resolved, today, pendingOut];
    if (!sameList(installKey, this.installKey)) {
      this.installKey = installKey;
      if (updateVersion && this.mayInstall()) void this.track(this.install());
    }

    const enabled = this.clockedIn() && config?.screenshots === true && config.consented === true;
    const shotKey = [now, enabled, this.openCompanyId];
    if (!sameList(shotKey, this.shotKey)) {
      this.shotKey = shotKey;
      this.checkShot(enabled);
    }
  }

  // ---- report loop -----------------------------------------------------------

  private startReportLoop(): void {
    const run: ReportLoopRun = {
      stopped: false,
      measure: this.now(),
      timer: setInterval(() => void this.track(this.reportTick(run)).catch(() => {}), REPORT_INTERVAL_MS),
    };
    this.reportLoop = run;
  }

  private stopReportLoop(): void {
    if (!this.reportLoop) return;
    this.reportLoop.stopped = true;
    clearInterval(this.reportLoop.timer);
    this.reportLoop = undefined;
  }

  private async reportTick(run: ReportLoopRun): Promise<void> {
    const tickAt = this.now();
    if (this.lastTickAt !== null) {
      logTickGap(
        this.deps.storage,
        { at: tickAt, gap: tickAt - this.lastTickAt, hidden: this.page.hidden() },
        this.deps.warn,
      );
    }
    this.lastTickAt = tickAt;

    const generation = this.sessionGen;
    const companyId = this.openCompanyId;
    const active = () => generation === this.sessionGen && companyId === this.openCompanyId;
    const native = await this.bridge();
    if (!active() || companyId === null) return;
    const context: ReportContext = { rpc: this.deps.rpc, native, queue: this.queue, company: companyId, active, now: this.now };

    if (this.core.pendingOut || this.clockOutPending()) {
      const outcome = await flushPendingClockOut(context);
      // A clock-out that another flow completed meanwhile leaves nothing to flush.
      const settled = (outcome?.kind === "done" && !run.stopped) || (outcome === null && active());
      if (settled) {
        this.update({ pendingOut: false });
        await this.refreshDay(companyId);
      }
      return;
    }
    if (!this.clockedIn()) return;

    const outcome = await sendReport(context);
    if (run.stopped || !active()) return;
    if (outcome.kind === "refused") {
      this.handleBackendError({ message: outcome.code });
    } else if (outcome.kind === "not_clocked_in") {
      const config = this.core.config;
      if (config) await this.applyTracking(config, false);
      this.queue.clear();
      this.update({ notice: { kind: "auto-out", at: this.now() } });
    } else if (outcome.kind === "ok" && outcome.reopened) {
      this.update({ notice: { kind: "auto-in", at: this.now() } });
    }

    const now = this.now();
    const configToo = now - run.measure >= CONFIG_REFRESH_MS;
    if (configToo) run.measure = now;
    await this.refreshDay(companyId, { configToo });

    const uploads = await this.uploadContext();
    if (uploads && this.shotRetries.length > 0 && !this.retryPassRunning) await this.retryPass(uploads);
  }

  // ---- screenshots -----------------------------------------------------------

  /** The upload context while a company is open, else null. */
  async uploadContext(): Promise<UploadContext | null> {
    const companyId = this.openCompanyId;
    if (companyId === null) return null;
    const native = await this.bridge();
    return {
      rpc: this.deps.rpc,
      native,
      company: companyId,
      origin: this.deps.origin,
      token: () => this.deps.auth.accessToken(),
      ...(this.deps.fetch ? { fetch: this.deps.fetch } : {}),
      now: this.now,
    };
  }

  private checkShot(enabled: boolean): void {
    if (!enabled || this.nextShotAt === 0 || this.core.now < this.nextShotAt) return;
    // Advanced before the first wait, so the next second's check cannot start a second shot.
    this.nextShotAt = nextShotTime(this.core.now + SHOT_WINDOW_MS, this.random);
    void this.track(this.takeShot()).catch(() => {});
  }

  private async takeShot(): Promise<void> {
    const context = await this.uploadContext();
    if (!context) return;
    const ticket = await captureAndBegin(context);
    if (!ticket) return;
    if ((await uploadShot(context, ticket)) === "retry") {
      this.shotRetries = [...this.shotRetries, ticket];
      storeShotRetries(this.deps.storage, this.shotRetries);
    }
  }

  private async retryPass(context: UploadContext): Promise<void> {
    this.retryPassRunning = true;
    try {
      const taken = this.shotRetries;
      const kept = await retryShots(context, taken);
      // Shots appended while the pass ran stay after the kept ones.
      this.shotRetries = [...kept, ...this.shotRetries.slice(taken.length)];
      storeShotRetries(this.deps.storage, this.shotRetries);
    } finally {
      this.retryPassRunning = false;
    }
  }

  // ---- for tests and diagnostics ------------------------------------------------

  /** The inner values that tests look at; not part of the views' contract. */
  inspect() {
    return {
      sessionGen: this.sessionGen,
      loadGen: this.loadGen,
      openCompanyId: this.openCompanyId,
      userId: this.userId,
      resolved: this.core.resolved,
      today: this.core.today,
      lastStatus: this.core.lastStatus,
      nextShotAt: this.nextShotAt,
      shotRetries: this.shotRetries,
      lastTickAt: this.lastTickAt,
      reportLoopRunning: this.reportLoop !== undefined,
      startupRunning: this.startup !== undefined && !this.startup.stopped,
    };
  }
}

function sameList(a: readonly unknown[], b: readonly unknown[]): boolean {
  return a.length === b.length && a.every((value, index) => value === b[index]);
}
