import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { kAfterPrintMs, kLatestMs, printPdf, type PrintDeps } from './printPdf';

function deps() {
  return {
    doc: document,
    createUrl: () => 'about:blank',
    revokeUrl: vi.fn<(url: string) => void>(),
    setTimer: (fn: () => void, ms: number) => setTimeout(fn, ms),
    clearTimer: (h: unknown) => clearTimeout(h as ReturnType<typeof setTimeout>),
  } satisfies PrintDeps;
}

const frame = () => document.querySelector('iframe');

async function started(d: PrintDeps) {
  const done = printPdf(new Blob(['%PDF']), d);
  const f = frame()!;
  const print = vi.fn();
  Object.defineProperty(f.contentWindow!, 'print', { value: print, configurable: true });
  Object.defineProperty(f.contentWindow!, 'focus', { value: () => {}, configurable: true });
  f.dispatchEvent(new Event('load'));
  await done;
  return { f, print };
}

describe('printing the PDF', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    document.body.innerHTML = '';
  });

  it('prints from a hidden frame and removes it shortly after printing ends', async () => {
    const d = deps();
    const { f, print } = await started(d);
    expect(print).toHaveBeenCalledTimes(1);
    f.contentWindow!.dispatchEvent(new Event('afterprint'));
    vi.advanceTimersByTime(kAfterPrintMs - 1);
    expect(frame()).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(frame()).toBeNull();
    expect(d.revokeUrl).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(kLatestMs);
    expect(d.revokeUrl).toHaveBeenCalledTimes(1);
  });

  it('removes the frame after a minute when the end of printing is never reported', async () => {
    const d = deps();
    await started(d);
    vi.advanceTimersByTime(kLatestMs - 1);
    expect(frame()).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(frame()).toBeNull();
    expect(d.revokeUrl).toHaveBeenCalledWith('about:blank');
  });
});
