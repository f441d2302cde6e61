// The page's appearance: read from `vk-theme` before the first paint, adopted from the
// server's `profiles.theme` at sign-in (or pushed there when the server has none), and
// saved with `set_theme` 600 ms after the last change (failures are only logged).
import { useSyncExternalStore } from 'react';
import {
  applyAppearance,
  kDefaultAppearance,
  kThemeStorageKey,
  readAppearance,
  storedForm,
  type Appearance,
} from './appearance';

export const kThemeSaveDelayMs = 600;

type Saver = (stored: ReturnType<typeof storedForm>) => Promise<void>;

let current: Appearance = kDefaultAppearance;
let areaAccent: string | null = null;
let userId: string | null = null;
let saver: Saver | null = null;
let timer: ReturnType<typeof setTimeout> | null = null;
const listeners = new Set<() => void>();

function readLocal(): { appearance: Appearance | null; uid: string | null } {
  try {
    const raw = JSON.parse(localStorage.getItem(kThemeStorageKey) ?? 'null') as { uid?: unknown } | null;
    return { appearance: readAppearance(raw), uid: typeof raw?.uid === 'string' ? raw.uid : null };
  } catch {
    return { appearance: null, uid: null };
  }
}

function writeLocal(): void {
  try {
    localStorage.setItem(kThemeStorageKey, JSON.stringify({ ...storedForm(current), uid: userId }));
  } catch {
    // Without local storage the appearance still holds for this page.
  }
}

function publish(): void {
  applyAppearance(current, areaAccent);
  listeners.forEach((l) => l());
}

/** Before the first paint: what this browser last showed. */
export function applyStoredAppearance(): void {
  current = readLocal().appearance ?? kDefaultAppearance;
  applyAppearance(current, null);
}

/** At sign-in: the server's appearance wins; without one the local one goes up. */
export function adoptServerAppearance(uid: string, serverTheme: unknown, save: Saver): void {
  saver = save;
  const local = readLocal();
  const fromServer = readAppearance(serverTheme);
  userId = uid;
  if (fromServer) {
    current = fromServer;
  } else {
    current = local.uid === null || local.uid === uid ? (local.appearance ?? kDefaultAppearance) : kDefaultAppearance;
    void save(storedForm(current)).catch((e: unknown) => console.warn('Darstellung nicht gespeichert', e));
  }
  writeLocal();
  publish();
}

/**
 * At sign-out: back to the default appearance, the local copy removed and a pending
 * save cancelled; nothing is sent any more until the next sign-in.
 */
export function resetAppearance(): void {
  if (timer) clearTimeout(timer);
  timer = null;
  saver = null;
  userId = null;
  areaAccent = null;
  current = kDefaultAppearance;
  try {
    localStorage.removeItem(kThemeStorageKey);
  } catch {
    // nothing stored, nothing to remove
  }
  publish();
}

export function setAreaAccent(accent: string | null): void {
  if (accent === areaAccent) return;
  areaAccent = accent;
  publish();
}

export function getAppearance(): Appearance {
  return current;
}

/** Changes the appearance at once; the server hears of it after a quiet 600 ms. */
export function changeAppearance(next: Appearance): void {
  current = next;
  writeLocal();
  publish();
  if (!saver) return;
  if (timer) clearTimeout(timer);
  const save = saver;
  timer = setTimeout(() => {
    timer = null;
    void save(storedForm(current)).catch((e: unknown) => console.warn('Darstellung nicht gespeichert', e));
  }, kThemeSaveDelayMs);
}

export function useAppearance(): Appearance {
  return useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    () => current,
  );
}
