import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { kDefaultAppearance, kDefaultVars, kThemeStorageKey } from './appearance';
import { adoptServerAppearance, changeAppearance, getAppearance, resetAppearance, setAreaAccent } from './appearanceStore';

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  resetAppearance();
  vi.useRealTimers();
});

const root = () => document.documentElement;

describe('appearance at sign-out', () => {
  it('returns to the default, forgets the local copy and never sends the pending change', async () => {
    const save = vi.fn(() => Promise.resolve());
    adoptServerAppearance('u1', { mode: 'dark', vars: { accent: '#16a34a', density: 0.85, stil: 'flach' } }, save);
    setAreaAccent('#dc2626');
    expect(root().dataset.theme).toBe('dark');
    expect(root().dataset.stil).toBe('flach');

    changeAppearance({ ...getAppearance(), vars: { ...getAppearance().vars, zoom: 1.5 } });
    resetAppearance();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(save).not.toHaveBeenCalled();

    expect(getAppearance()).toEqual(kDefaultAppearance);
    expect(localStorage.getItem(kThemeStorageKey)).toBeNull();
    expect(root().dataset.themeChoice).toBeUndefined();
    expect(root().dataset.stil).toBe('normal');
    expect(root().style.getPropertyValue('--vk-accent')).toBe(kDefaultVars.accent);
    expect(root().style.getPropertyValue('--vk-density')).toBe('1');
    expect(root().style.zoom).toBe('');
  });

  it('a change after sign-out stays on this page and is not sent for the previous person', async () => {
    const save = vi.fn(() => Promise.resolve());
    adoptServerAppearance('u1', { mode: 'light' }, save);
    resetAppearance();
    changeAppearance({ ...getAppearance(), mode: 'dark' });
    await vi.advanceTimersByTimeAsync(5_000);
    expect(save).not.toHaveBeenCalled();
    expect(root().dataset.theme).toBe('dark');
  });
});
