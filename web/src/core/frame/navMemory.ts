// Where a person was: local storage `nav:v1:⟨user id⟩`. Reading is forgiving —
// unreadable content gives the defaults, unknown keys and non-text ids are dropped.

export const kRememberingViews = ['orders', 'invoices', 'mail', 'companies'] as const;
export type RememberingView = (typeof kRememberingViews)[number];

export interface NavMemory {
  view: string;
  activeId: string | null;
  open: Record<string, Partial<Record<RememberingView, string>>>;
}

export function navKey(userId: string): string {
  return `nav:v1:${userId}`;
}

export function parseNavMemory(text: string | null): NavMemory {
  const memory: NavMemory = { view: 'dashboard', activeId: null, open: {} };
  if (!text) return memory;
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return memory;
  }
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return memory;
  const r = raw as Record<string, unknown>;
  if (typeof r.view === 'string' && r.view) memory.view = r.view;
  if (typeof r.activeId === 'string' && r.activeId) memory.activeId = r.activeId;
  if (r.open && typeof r.open === 'object' && !Array.isArray(r.open)) {
    for (const [area, items] of Object.entries(r.open as Record<string, unknown>)) {
      if (!items || typeof items !== 'object' || Array.isArray(items)) continue;
      const kept: Partial<Record<RememberingView, string>> = {};
      for (const key of kRememberingViews) {
        const v = (items as Record<string, unknown>)[key];
        if (typeof v === 'string') kept[key] = v;
      }
      memory.open[area] = kept;
    }
  }
  return memory;
}

type KeyValueStore = Pick<Storage, 'getItem' | 'setItem'>;

export function readNavMemory(userId: string, storage: KeyValueStore | null = safeLocalStorage()): NavMemory {
  try {
    return parseNavMemory(storage?.getItem(navKey(userId)) ?? null);
  } catch {
    return parseNavMemory(null);
  }
}

export function writeNavMemory(userId: string, memory: NavMemory, storage: KeyValueStore | null = safeLocalStorage()): void {
  try {
    storage?.setItem(navKey(userId), JSON.stringify(memory));
  } catch {
    // A full or blocked storage only costs the memory of the place.
  }
}

/** The remembered area if it still exists, else the first. */
export function pickActiveArea(remembered: string | null, areaIds: readonly string[]): string | null {
  if (remembered && areaIds.includes(remembered)) return remembered;
  return areaIds[0] ?? null;
}

function safeLocalStorage(): KeyValueStore | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}
