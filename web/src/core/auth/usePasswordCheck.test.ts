import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { emailChangeProblem } from './settings/EmailChange';
import { usePasswordCheck, useSubmitWhenChecked } from './usePasswordCheck';

const leaked = vi.hoisted(() => ({ fn: vi.fn<(p: string) => Promise<'leaked' | 'clean' | 'unchecked'>>() }));
vi.mock('./leakCheck', async (original) => ({ ...(await original<typeof import('./leakCheck')>()), checkLeak: leaked.fn }));

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const flush = () => act(async () => void (await Promise.resolve()));

describe('usePasswordCheck', () => {
  it('asks the leak service once, 600 ms after the last keystroke, and only when the rules pass', async () => {
    leaked.fn.mockResolvedValue('clean');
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
    leaked.fn.mockResolvedValue('leaked');
    const { result, rerender } = renderHook(({ p }) => usePasswordCheck(p, []), { initialProps: { p: 'Kupfer-Lampe-2026' } });
    await act(async () => void vi.advanceTimersByTime(600));
    await flush();
    expect(result.current).toMatchObject({ leak: 'leaked', acceptable: false });
    rerender({ p: 'Kupfer-Lampe-2027' });
    expect(result.current).toMatchObject({ leak: 'checking', acceptable: false });
  });
});

describe('submitting while the leak check runs', () => {
  function form(verdict: 'leaked' | 'clean' | 'unchecked') {
    leaked.fn.mockResolvedValue(verdict);
    const go = vi.fn();
    const refuse = vi.fn();
    const hook = renderHook(({ p }) => {
      const check = usePasswordCheck(p, []);
      return { check, ...useSubmitWhenChecked(check, p) };
    }, { initialProps: { p: 'Kupfer-Lampe-2026' } });
    return { hook, go, refuse };
  }

  it.each([
    ['clean', 'go'],
    ['unchecked', 'go'], // the service could not be asked: accepted, but not called clean
    ['leaked', 'refuse'],
  ] as const)('%s: waits for the answer, then does %s', async (verdict, outcome) => {
    const { hook, go, refuse } = form(verdict);
    act(() => hook.result.current.submit(go, refuse));
    expect(hook.result.current.waiting).toBe(true);
    expect(go).not.toHaveBeenCalled();
    expect(refuse).not.toHaveBeenCalled();
    await act(async () => void vi.advanceTimersByTime(600));
    await flush();
    expect(hook.result.current.check.leak).toBe(verdict);
    expect(hook.result.current.waiting).toBe(false);
    expect(go).toHaveBeenCalledTimes(outcome === 'go' ? 1 : 0);
    expect(refuse).toHaveBeenCalledTimes(outcome === 'refuse' ? 1 : 0);
  });

  it('typing on drops the waiting submit', async () => {
    const { hook, go, refuse } = form('clean');
    act(() => hook.result.current.submit(go, refuse));
    hook.rerender({ p: 'Kupfer-Lampe-2027' });
    await act(async () => void vi.advanceTimersByTime(600));
    await flush();
    expect(hook.result.current.waiting).toBe(false);
    expect(go).not.toHaveBeenCalled();
    expect(refuse).not.toHaveBeenCalled();
  });

  it('decides at once when nothing is under way', () => {
    const { hook, go, refuse } = form('clean');
    hook.rerender({ p: 'kurz' });
    act(() => hook.result.current.submit(go, refuse));
    expect(refuse).toHaveBeenCalledTimes(1);
    expect(hook.result.current.waiting).toBe(false);
  });
});

describe('emailChangeProblem', () => {
  it.each([
    ['neu.firma.de', 'Bitte eine gültige Adresse eingeben.'],
    ['ines@firma.de', 'Das ist bereits die Adresse dieses Kontos.'],
    ['ines@neu.de', null],
  ])('%s', (next, problem) => expect(emailChangeProblem(next, 'Ines@Firma.de')).toBe(problem));
});
