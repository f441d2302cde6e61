import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushOnLeave, kPrefsStorageKey, PrefStore, type PrefPatch } from './prefStore';

const isString = (v: unknown): v is string => typeof v === 'string';

describe('preference store', () => {
  let sent: PrefPatch[];
  let fail: boolean;
  let store: PrefStore;

  beforeEach(() => {
    vi.useFakeTimers();
    sent = [];
    fail = false;
    store = new PrefStore({
      send: async (patch) => {
        sent.push(patch);
        if (fail) throw new Error('Failed to fetch');
      },
    });
    store.load('user-1', { 'gewinn.zeitraum': 'monat', kaputt: 42 });
  });
  afterEach(() => vi.useRealTimers());

  it('reads defaults and refuses invalid stored values through the validator', () => {
    expect(store.get('gewinn.zeitraum', 'jahr', isString)).toBe('monat');
    expect(store.get('kaputt', 'standard', isString)).toBe('standard');
    expect(store.get('fehlt', 'standard')).toBe('standard');
  });

  it('changes at once, sends the changed keys 400 ms after the last change', async () => {
    store.set('a.tab', 'eins');
    expect(store.get('a.tab', '')).toBe('eins');
    await vi.advanceTimersByTimeAsync(300);
    store.set('a.tab', 'zwei');
    store.set('b.filter', ['x']);
    await vi.advanceTimersByTimeAsync(399);
    expect(sent).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent).toEqual([{ 'a.tab': 'zwei', 'b.filter': ['x'] }]);
    expect(store.pendingKeys()).toEqual([]);
  });

  it('a failed send keeps its keys for the next one, together with newer changes', async () => {
    fail = true;
    store.set('a', 1);
    await vi.advanceTimersByTimeAsync(400);
    expect(store.pendingKeys()).toEqual(['a']);
    fail = false;
    store.set('b', 2);
    await vi.advanceTimersByTimeAsync(400);
    expect(sent).toEqual([{ a: 1 }, { a: 1, b: 2 }]);
    expect(store.pendingKeys()).toEqual([]);
  });

  it('a change made while a send is under way is sent again afterwards', async () => {
    let release: () => void = () => {};
    const slow = new PrefStore({
      send: (patch) => {
        sent.push(patch);
        return new Promise<void>((r) => (release = r));
      },
    });
    slow.load('user-1', {});
    slow.set('a', 1);
    await vi.advanceTimersByTimeAsync(400);
    slow.set('a', 2);
    release();
    await vi.advanceTimersByTimeAsync(400);
    release();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toEqual([{ a: 1 }, { a: 2 }]);
  });

  it('sends at once when the page is hidden or left', async () => {
    const remove = flushOnLeave(store);
    store.set('x', true);
    Object.defineProperty(document, 'visibilityState', { configurable: true, value: 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toEqual([{ x: true }]);
    store.set('y', false);
    window.dispatchEvent(new Event('pagehide'));
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toEqual([{ x: true }, { y: false }]);
    remove();
    Object.defineProperty(document, 'visibilityState', { configurable: true, value: 'visible' });
  });

  it('unsent keys survive a reload for the same user only; sign-out clears the mirror', async () => {
    fail = true;
    store.set('liste.sortierung', 'name');
    await vi.advanceTimersByTimeAsync(400);
    const mirror = JSON.parse(localStorage.getItem(kPrefsStorageKey)!);
    expect(mirror).toMatchObject({ userId: 'user-1', pending: ['liste.sortierung'] });

    fail = false;
    const again = new PrefStore({ send: async (p) => void sent.push(p) });
    again.load('user-1', { 'liste.sortierung': 'datum' });
    expect(again.get('liste.sortierung', '')).toBe('name');
    await vi.advanceTimersByTimeAsync(400);
    expect(sent.at(-1)).toEqual({ 'liste.sortierung': 'name' });

    const other = new PrefStore({ send: async () => {} });
    localStorage.setItem(kPrefsStorageKey, JSON.stringify({ userId: 'user-1', prefs: { z: 1 }, pending: ['z'] }));
    other.load('user-2', {});
    expect(other.get('z', 0)).toBe(0);
    other.clear();
    expect(localStorage.getItem(kPrefsStorageKey)).toBeNull();
  });
});
