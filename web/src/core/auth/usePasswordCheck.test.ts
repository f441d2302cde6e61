import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emailChangeProblem } from './settings/EmailChange';
import { usePasswordCheck } from './usePasswordCheck';

const leaked = vi.hoisted(() => ({ fn: vi.fn<(p: string) => Promise<boolean>>() }));
vi.mock('./leakCheck', async (original) => ({ ...(await original<typeof import('./leakCheck')>()), isLeaked: leaked.fn }));

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const flush = () => act(async () => void (await Promise.resolve()));

describe('usePasswordCheck', () => {
  it('asks the leak service once, 600 ms after the last keystroke, and only when the rules pass', async () => {
    leaked.fn.mockResolvedValue(false);
    const { result, rerender } = renderHook(({ p }) => usePasswordCheck(p, ['ines@firma.de']), { initialProps: { p: 'kurz' } });
    expect(result.current.leak).toBe('idle');
    rerender({ p: 'Kupfer-Lampe-202' });
    await act(async () => void vi.advanceTimersByTime(400));
    rerender({ p: 'Kupfer-Lampe-2026' });
    expect(result.current).toMatchObject({ leak: 'checking', acceptable: false });
    await act(async () => void vi.advanceTimersByTime(599));
    expect(leaked.fn).not.toHaveBeenCalled();
    await act(async () => void vi.advanceTimersByTime(1));
    await flush();
    expect(leaked.fn.mock.calls).toEqual([['Kupfer-Lampe-2026']]);
    expect(result.current).toMatchObject({ leak: 'clean', acceptable: true });
  });

  it('a leaked password is not acceptable; a new keystroke forgets the old answer', async () => {
    leaked.fn.mockResolvedValue(true);
    const { result, rerender } = renderHook(({ p }) => usePasswordCheck(p, []), { initialProps: { p: 'Kupfer-Lampe-2026' } });
    await act(async () => void vi.advanceTimersByTime(600));
    await flush();
    expect(result.current).toMatchObject({ leak: 'leaked', acceptable: false });
    rerender({ p: 'Kupfer-Lampe-2027' });
    expect(result.current).toMatchObject({ leak: 'checking', acceptable: false });
  });
});

describe('emailChangeProblem', () => {
  it.each([
    ['neu.firma.de', 'Bitte eine gültige Adresse eingeben.'],
    ['ines@firma.de', 'Das ist bereits die Adresse dieses Kontos.'],
    ['ines@neu.de', null],
  ])('%s', (next, problem) => expect(emailChangeProblem(next, 'Ines@Firma.de')).toBe(problem));
});
