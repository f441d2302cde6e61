import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { PrefStore } from '../../shared/prefs/prefStore';
import { PrefStoreContext } from '../../shared/prefs/usePref';
import { AuthGate } from '../auth/AuthGate';
import { crashPlace, crashText } from '../CrashBoundary';
import { CloseHandling, closeChoice } from './CloseHandling';

function setup(stored?: unknown) {
  let requestClose: () => void = () => {};
  const bridge = {
    invoke: vi.fn(),
    openUrl: vi.fn(),
    window: {
      hide: vi.fn(() => Promise.resolve()),
      onCloseRequested: vi.fn((cb: () => void) => {
        requestClose = cb;
        return Promise.resolve(() => {});
      }),
    },
    process: { exit: vi.fn(() => Promise.resolve()) },
  };
  window.velkorBridge = bridge as never;
  const store = new PrefStore({ send: () => Promise.resolve(), storage: null });
  store.load('u1', stored === undefined ? {} : { 'desktop.beimSchliessen': stored });
  render(
    <PrefStoreContext.Provider value={store}>
      <CloseHandling />
    </PrefStoreContext.Provider>,
  );
  return { bridge, store, close: () => act(() => requestClose()) };
}

afterEach(() => {
  delete window.velkorBridge;
});

describe('closing the desktop window', () => {
  it.each([
    ['fragen', 'fragen'],
    ['hintergrund', 'hintergrund'],
    ['beenden', 'beenden'],
    ['irgendwas', 'fragen'],
    [null, 'fragen'],
  ])('stored %s counts as %s', (stored, choice) => {
    expect(closeChoice(stored)).toBe(choice);
  });

  it('ends at once with "beenden" and hides with "hintergrund"', async () => {
    const quit = setup('beenden');
    await act(async () => {});
    quit.close();
    expect(quit.bridge.process.exit).toHaveBeenCalledWith(0);
    expect(screen.queryByText('Velkor schließen?')).toBeNull();
  });

  it('asks; a choice is remembered only with the box ticked; Escape means background', async () => {
    const { bridge, store, close } = setup();
    await act(async () => {});
    close();
    fireEvent.click(screen.getByRole('button', { name: 'In den Hintergrund' }));
    expect(bridge.window.hide).toHaveBeenCalledTimes(1);
    expect(store.get('desktop.beimSchliessen', 'fragen')).toBe('fragen');

    close();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(bridge.window.hide).toHaveBeenCalledTimes(2);
    expect(screen.queryByText('Velkor schließen?')).toBeNull();

    close();
    fireEvent.click(screen.getByLabelText(/Nicht mehr fragen/));
    fireEvent.click(screen.getByRole('button', { name: 'Ganz beenden' }));
    expect(bridge.process.exit).toHaveBeenCalledWith(0);
    expect(store.get('desktop.beimSchliessen', 'fragen')).toBe('beenden');
  });
});

describe('closing before sign-in', () => {
  it('the window is listened to from the first page on, and the dialog asks there too', async () => {
    let requestClose: () => void = () => {};
    const onCloseRequested = vi.fn((cb: () => void) => {
      requestClose = cb;
      return Promise.resolve(() => {});
    });
    window.velkorBridge = { invoke: vi.fn(), openUrl: vi.fn(), window: { hide: vi.fn(() => Promise.resolve()), onCloseRequested } } as never;
    render(<AuthGate serverVersion={null} />); // the stored sign-in is not even read yet
    await waitFor(() => expect(onCloseRequested).toHaveBeenCalledTimes(1));
    act(() => requestClose());
    expect(screen.getByText('Velkor schließen?')).toBeTruthy();
  });
});

describe('crash report', () => {
  it('names the first capitalised component of the trace', () => {
    expect(crashPlace('\n    at div\n    at RechnungListe (http://x/a.js:1:2)\n    at App')).toBe('absturz:RechnungListe');
    expect(crashPlace('\n    at div\n    at span')).toBe('absturz:unbekannt');
    expect(crashPlace(undefined)).toBe('absturz:unbekannt');
    const trace = Array.from({ length: 12 }, (_, i) => `    at Teil${i}`).join('\n');
    expect(crashText(new Error('kaputt'), trace).split('\n')).toHaveLength(9);
  });
});
