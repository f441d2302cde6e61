import { expect, it, vi } from 'vitest';
import { installTitleSync } from './windowTitle';

it('desktop: each new document title reaches the window, failures are ignored', async () => {
  const setWindowTitle = vi.fn(async () => {
    throw new Error('kein Fenster');
  });
  document.title = 'Velkor';
  const stop = installTitleSync(document, { desktop: () => true, setWindowTitle });
  document.title = 'Rechnungen — Velkor';
  await new Promise((r) => setTimeout(r, 0));
  document.title = 'Rechnungen — Velkor';
  await new Promise((r) => setTimeout(r, 0));
  expect(setWindowTitle.mock.calls).toEqual([['Velkor'], ['Rechnungen — Velkor']]);
  stop();
});

it('browser: the window is left alone', () => {
  const setWindowTitle = vi.fn(async () => {});
  installTitleSync(document, { desktop: () => false, setWindowTitle })();
  document.title = 'Kontakte';
  expect(setWindowTitle).not.toHaveBeenCalled();
});
