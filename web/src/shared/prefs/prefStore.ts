// Personal preferences: keys with JSON values, per user. The store answers at once
// from memory (mirrored into localStorage as `vk-prefs` with the user id) and sends
// changed keys with `set_ui_pref` 400 ms after the last change, or at once when the
// page is hidden or left. A failed send keeps its keys for the next one.

export type PrefValue = unknown;
export type PrefPatch = Record<string, PrefValue>;

export const kPrefsStorageKey = 'vk-prefs';
export const kSendDelayMs = 400;

interface Persisted {
  userId: string;
  prefs: PrefPatch;
  pending: string[];
}

export interface PrefStoreDeps {
  send: (patch: PrefPatch) => Promise<void>;
  storage?: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null;
  setTimer?: (fn: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

export class PrefStore {
  private userId: string | null = null;
  private prefs: PrefPatch = {};
  private pending = new Set<string>();
  private timer: unknown = null;
  private sending: Promise<void> | null = null;
  private listeners = new Set<() => void>();
  private version = 0;
  private readonly deps: Required<PrefStoreDeps>;

  constructor(deps: PrefStoreDeps) {
    this.deps = {
      storage: typeof localStorage === 'undefined' ? null : localStorage,
      setTimer: (fn, ms) => setTimeout(fn, ms),
      clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
      ...deps,
    };
  }

  /**
   * At sign-in: the server's preferences, with keys that this browser changed but could
   * not send yet laid over them (and sent again soon).
   */
  load(userId: string, serverPrefs: PrefPatch): void {
    const local = this.readPersisted();
    this.userId = userId;
    this.prefs = { ...serverPrefs };
    this.pending = new Set();
    if (local && local.userId === userId) {
      for (const key of local.pending) {
        if (key in local.prefs) {
          this.prefs[key] = local.prefs[key];
          this.pending.add(key);
        }
      }
    }
    this.persist();
    this.changed();
    if (this.pending.size) this.schedule();
  }

  /** At sign-out: forget everything this page holds. */
  clear(): void {
    if (this.timer !== null) this.deps.clearTimer(this.timer);
    this.timer = null;
    this.userId = null;
    this.prefs = {};
    this.pending.clear();
    this.deps.storage?.removeItem(kPrefsStorageKey);
    this.changed();
  }

  /** The stored value, or `fallback` when missing or refused by `valid`. */
  get<T>(key: string, fallback: T, valid?: (v: unknown) => v is T): T {
    if (!(key in this.prefs)) return fallback;
    const v = this.prefs[key];
    if (valid) return valid(v) ? v : fallback;
    return v as T;
  }

  set(key: string, value: PrefValue): void {
    this.prefs = { ...this.prefs, [key]: value };
    this.pending.add(key);
    this.persist();
    this.changed();
    this.schedule();
  }

  /** Sends what is pending now (page hidden or left). */
  flush(): Promise<void> {
    if (this.timer !== null) this.deps.clearTimer(this.timer);
    this.timer = null;
    return this.sendPending();
  }

  pendingKeys(): string[] {
    return [...this.pending];
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  snapshot(): number {
    return this.version;
  }

  private schedule(): void {
    if (this.timer !== null) this.deps.clearTimer(this.timer);
    this.timer = this.deps.setTimer(() => {
      this.timer = null;
      void this.sendPending();
    }, kSendDelayMs);
  }

  private async sendPending(): Promise<void> {
    if (this.sending) await this.sending.catch(() => {});
    if (!this.pending.size || this.userId === null) return;
    const keys = [...this.pending];
    const patch: PrefPatch = {};
    for (const k of keys) patch[k] = this.prefs[k];
    // Values sent now leave the pending set; a change made meanwhile adds its key again.
    this.pending = new Set();
    const user = this.userId;
    this.sending = this.deps.send(patch);
    try {
      await this.sending;
    } catch {
      if (this.userId === user) for (const k of keys) this.pending.add(k);
    } finally {
      this.sending = null;
      this.persist();
    }
  }

  private readPersisted(): Persisted | null {
    try {
      const raw = this.deps.storage?.getItem(kPrefsStorageKey);
      if (!raw) return null;
      const p = JSON.parse(raw) as Partial<Persisted>;
      if (typeof p.userId !== 'string' || !p.prefs || typeof p.prefs !== 'object') return null;
      return { userId: p.userId, prefs: p.prefs, pending: Array.isArray(p.pending) ? p.pending : [] };
    } catch {
      return null;
    }
  }

  private persist(): void {
    if (this.userId === null) return;
    const data: Persisted = { userId: this.userId, prefs: this.prefs, pending: [...this.pending] };
    try {
      this.deps.storage?.setItem(kPrefsStorageKey, JSON.stringify(data));
    } catch {
      // a full or refused storage only costs the local mirror
    }
  }

  private changed(): void {
    this.version++;
    this.listeners.forEach((l) => l());
  }
}

/** Sends pending keys when the page is hidden or left. Answers the remover. */
export function flushOnLeave(store: PrefStore, target: Window = window): () => void {
  const onHide = () => {
    if (target.document.visibilityState === 'hidden') void store.flush();
  };
  const onLeave = () => void store.flush();
  target.document.addEventListener('visibilitychange', onHide);
  target.addEventListener('pagehide', onLeave);
  return () => {
    target.document.removeEventListener('visibilitychange', onHide);
    target.removeEventListener('pagehide', onLeave);
  };
}
