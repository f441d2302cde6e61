import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { kAfterPrintMs, kLatestMs, pagesDocument, printPages, type PrintDeps } from './printPages';

function deps() {
  return {
    doc: document,
    setTimer: (fn: () => void, ms: number) => setTimeout(fn, ms),
    clearTimer: (h: unknown) => clearTimeout(h as ReturnType<typeof setTimeout>),
  } satisfies PrintDeps;
}

const frame = () => document.querySelector('iframe');

async function started(pages = ['AAA']) {
  const done = printPages(pages, deps());
  const f = frame()!;
  const print = vi.fn();
  Object.defineProperty(f.contentWindow!, 'print', { value: print, configurable: true });
  Object.defineProperty(f.contentWindow!, 'focus', { value: () => {}, configurable: true });
  f.dispatchEvent(new Event('load'));
  await done;
  return { f, print };
}

describe('printing the pages', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    document.body.innerHTML = '';
  });

  it('puts every page on its own A4 sheet without margins', () => {
    const html = pagesDocument(['AAA', 'BBB']);
    expect(html).toContain('@page{size:A4;margin:0}');
    expect(html.match(/<img /g)).toHaveLength(2);
    expect(html).toContain('src="data:image/png;base64,BBB" alt="Seite 2"');
  });

  it('prints from a hidden frame and removes it shortly after printing ends', async () => {
    const { f, print } = await started(['AAA', 'BBB']);
    expect(f.srcdoc).toContain('data:image/png;base64,AAA');
    expect(print).toHaveBeenCalledTimes(1);
    f.contentWindow!.dispatchEvent(new Event('afterprint'));
    vi.advanceTimersByTime(kAfterPrintMs - 1);
    expect(frame()).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(frame()).toBeNull();
  });

  it('removes the frame after a minute when the end of printing is never reported', async () => {
    await started();
    vi.advanceTimersByTime(kLatestMs - 1);
    expect(frame()).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(frame()).toBeNull();
  });
});
