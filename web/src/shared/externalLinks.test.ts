import { describe, expect, it, vi } from 'vitest';
import { installLinkCapture, openExternal, type OpenerDeps } from './externalLinks';

function deps(desktop: boolean) {
  return {
    desktop: () => desktop,
    openInSystem: vi.fn(async () => {}),
    navigate: vi.fn(),
    openTab: vi.fn(),
  } satisfies OpenerDeps;
}

describe('opening addresses', () => {
  it.each([
    ['https://example.org/a', 'openTab'],
    ['HTTP://example.org', 'openTab'],
    ['mailto:anna@example.org', 'navigate'],
    ['tel:+49301234', 'navigate'],
  ] as const)('browser: %s goes to %s', (url, via) => {
    const d = deps(false);
    openExternal(url, d);
    expect(d[via]).toHaveBeenCalledWith(url);
  });

  it('desktop: every allowed scheme goes to the system opener', () => {
    const d = deps(true);
    openExternal('mailto:a@b.de', d);
    openExternal('https://x.de', d);
    expect(d.openInSystem.mock.calls).toEqual([['mailto:a@b.de'], ['https://x.de']]);
  });

  it.each(['', '   ', '#abschnitt', 'javascript:alert(1)', 'file:///etc/passwd', 'data:text/html,x', 'ftp://x'])(
    'drops %j',
    (url) => {
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
      const d = deps(false);
      openExternal(url, d);
      expect(d.openTab).not.toHaveBeenCalled();
      expect(d.navigate).not.toHaveBeenCalled();
      if (url.trim() && !url.startsWith('#')) {
        expect(warn).toHaveBeenCalledWith('externOeffnen: Schema nicht erlaubt — verworfen:', url.slice(0, 80));
      }
    },
  );
});

describe('link capture in the desktop program', () => {
  it('sends links to other hosts to the system browser and leaves own links alone', () => {
    document.body.innerHTML =
      '<a id="fremd" href="https://example.org/x"><span>fremd</span></a>' +
      `<a id="eigen" href="${location.origin}/rechnungen">eigen</a><a id="anker" href="#oben">anker</a>`;
    const d = deps(true);
    const remove = installLinkCapture(document, d);
    // Runs after the capture: records its decision, then keeps jsdom from navigating.
    let prevented = false;
    const record = (e: Event) => {
      prevented = e.defaultPrevented;
      e.preventDefault();
    };
    document.addEventListener('click', record);
    const click = (sel: string) => {
      document.querySelector(sel)!.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
      return prevented;
    };
    expect(click('#fremd span')).toBe(true);
    expect(click('#eigen')).toBe(false);
    expect(click('#anker')).toBe(false);
    expect(d.openInSystem.mock.calls).toEqual([['https://example.org/x']]);
    remove();
    document.removeEventListener('click', record);
  });
});
