import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FolderChoice } from './FolderChoice';
import { FolderGate } from './FolderGate';
import { FolderStateStrip } from './FolderStateStrip';
import { FolderStatus } from './FolderStatus';
import type { GateRecord, ReadyState } from './folderTypes';

type Handler = (args: Record<string, unknown>) => unknown;
let handlers: Record<string, Handler>;
let calls: string[];

beforeEach(() => {
  calls = [];
  handlers = {};
  window.velkorBridge = {
    invoke: vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
      calls.push(command);
      const h = handlers[command];
      if (!h) throw 'Unbekannter Befehl';
      return h(args);
    }),
    openUrl: vi.fn(),
  };
});

afterEach(() => {
  delete window.velkorBridge;
  vi.useRealTimers();
});

function show(node: ReactNode) {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false }, mutations: { retry: false } } });
  return render(<QueryClientProvider client={client}>{node}</QueryClientProvider>);
}

const gate = (g: Partial<GateRecord>): GateRecord => ({
  offen: false,
  kennung: null,
  gueltig_bis: null,
  rest_minuten: null,
  sitzung_vorhanden: false,
  schluessel_vorhanden: false,
  grund: '',
  ...g,
});

describe('FolderGate', () => {
  it.each<[string, GateRecord, string[], string[]]>([
    ['no session', gate({ grund: 'Für diesen Rechner und Benutzer ist keine Sitzung offen.', schluessel_vorhanden: true }),
      ['Die TAM-Schleuse ist zu', 'Für diesen Rechner und Benutzer ist keine Sitzung offen. Solange sie zu ist'], ['anderen Rechner. Genau']],
    ['the key is elsewhere', gate({ sitzung_vorhanden: true, grund: 'Die Sitzung gehört zu einem anderen Rechner — hier fehlt der örtliche Schlüssel.' }),
      ['Es liegt eine Sitzung im Ordner, aber der Schlüssel dazu gehört einem anderen Rechner.'], []],
    ['no reason given', gate({}), ['Für diesen Rechner und Benutzer ist keine Sitzung offen. Solange'], []],
  ])('closed: %s', async (_, record, present, absent) => {
    handlers.tam_schleuse = () => record;
    handlers.tam_rechner_lesen = () => ({ tam_wurzel: '/home/eva/TAM', gesetzt_am: 1, rechner: 'pc1', fassung: 1 });
    show(<FolderGate><p>Inhalt</p></FolderGate>);
    await screen.findByText('Die TAM-Schleuse ist zu');
    for (const text of present) expect(screen.getByText(text, { exact: false })).toBeDefined();
    for (const text of absent) expect(screen.queryByText(text, { exact: false })).toBeNull();
    expect(screen.queryByText('Inhalt')).toBeNull();
    expect(await screen.findByText('node "/home/eva/TAM/00-ZENTRALE/werkzeuge/schleuse.mjs" auf')).toBeDefined();
  });

  it('open: the strip and the content', async () => {
    handlers.tam_schleuse = () => gate({ offen: true, kennung: 'Eva', rest_minuten: 25, sitzung_vorhanden: true, schluessel_vorhanden: true });
    show(<FolderGate><p>Inhalt</p></FolderGate>);
    expect(await screen.findByText('Inhalt')).toBeDefined();
    expect(screen.getByText('Schleuse offen für Eva')).toBeDefined();
    expect(screen.getByText('noch 25 Min.').className).toContain('text-warning');
  });

  it('"Erneut prüfen" asks the gate again', async () => {
    handlers.tam_schleuse = () => gate({});
    handlers.tam_rechner_lesen = () => ({ tam_wurzel: null, gesetzt_am: null, rechner: null, fassung: 0 });
    show(<FolderGate><p>Inhalt</p></FolderGate>);
    fireEvent.click(await screen.findByText('Erneut prüfen'));
    handlers.tam_schleuse = () => gate({ offen: true, rest_minuten: 90 });
    fireEvent.click(screen.getByText('Erneut prüfen'));
    expect(await screen.findByText('Inhalt')).toBeDefined();
    expect(screen.getByText('noch 1 Std. 30 Min.')).toBeDefined();
  });

  it('a failed call shows the error line', async () => {
    handlers.tam_schleuse = () => {
      throw 'Der Befehl „tam_schleuse“ ist fehlgeschlagen.';
    };
    show(<FolderGate><p>Inhalt</p></FolderGate>);
    expect(await screen.findByText('Der Zustand der Schleuse liess sich nicht laden.')).toBeDefined();
    expect(screen.getByText('Der Befehl „tam_schleuse“ ist fehlgeschlagen.')).toBeDefined();
  });

  it('in a browser the content shows with the note', () => {
    delete window.velkorBridge;
    show(<FolderGate><p>Inhalt</p></FolderGate>);
    expect(screen.getByText('Inhalt')).toBeDefined();
    fireEvent.click(screen.getByText('Warum im Browser kein Schleusentor steht'));
    expect(screen.getByRole('note').textContent).toContain('nicht nur in der Oberfläche');
  });
});

describe('FolderChoice in the desktop program', () => {
  it('the search finds nothing', async () => {
    handlers.tam_ordner_suchen = () => [];
    show(<FolderChoice />);
    fireEvent.click(screen.getByText('Auf diesem Rechner suchen'));
    expect(await screen.findByText(/^Nichts gefunden\. Das ist kein Fehler/)).toBeDefined();
  });

  it('a candidate sets the folder; a refused path shows the message', async () => {
    const set: unknown[] = [];
    handlers.tam_ordner_suchen = () => [{ pfad: '/home/eva/Meine Ablage/TAM', erkannt_ueber: 'START-HIER.md, 00-ZENTRALE, 40-SHOPS' }];
    handlers.tam_ordner_setzen = (a) => {
      set.push(a.eingabe);
      if (a.eingabe !== '/home/eva/Meine Ablage/TAM') throw 'Unter diesem Pfad liegt kein TAM-Ordner — START-HIER.md, 00-ZENTRALE oder 40-SHOPS fehlt.';
      return a.eingabe;
    };
    show(<FolderChoice />);
    fireEvent.click(screen.getByText('Auf diesem Rechner suchen'));
    expect(await screen.findByText('erkannt über START-HIER.md, 00-ZENTRALE, 40-SHOPS')).toBeDefined();
    fireEvent.click(screen.getByText('/home/eva/Meine Ablage/TAM'));
    await waitFor(() => expect(set).toEqual(['/home/eva/Meine Ablage/TAM']));

    const submit = screen.getByText('Übernehmen') as HTMLButtonElement;
    fireEvent.change(screen.getByLabelText('Pfad zum TAM-Ordner'), { target: { value: '   ' } });
    expect(submit.disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Pfad zum TAM-Ordner'), { target: { value: ' /tmp/x ' } });
    fireEvent.click(submit);
    expect(await screen.findByRole('alert')).toBeDefined();
    expect(screen.getByRole('alert').textContent).toBe(
      'Unter diesem Pfad liegt kein TAM-Ordner — START-HIER.md, 00-ZENTRALE oder 40-SHOPS fehlt.',
    );
    expect(set).toEqual(['/home/eva/Meine Ablage/TAM', '/tmp/x']);
  });

  it('a browser without the picker says so', () => {
    delete window.velkorBridge;
    show(<FolderChoice />);
    expect(screen.getByText('Dieser Browser kann den Ordner nicht öffnen')).toBeDefined();
  });
});

const ready = (s: Partial<ReadyState>): ReadyState => ({
  zustand: 'Bereit',
  wurzel: '/home/eva/TAM',
  rechner: 'pc1',
  gebaut_am: 1772366400,
  dauer_ms: 412,
  dateien: 10,
  ordner: 3,
  bytes: 100,
  gesperrt: 0,
  uebersprungen: 0,
  verknuepfungen: 0,
  gedeckelt: false,
  wurzel_eintraege_damals: 5,
  wurzel_eintraege_jetzt: 5,
  ...s,
});

describe('FolderStateStrip', () => {
  const now = 1772366400_000 + 5 * 60_000;

  it('full and compact', () => {
    const { rerender } = show(<FolderStateStrip stand={ready({})} running={false} onRebuild={() => {}} nowMs={now} />);
    expect(screen.getByText('Stand: vor 5 Min.')).toBeDefined();
    expect(screen.getByText('von pc1')).toBeDefined();
    expect(screen.getByText('(412 ms)')).toBeDefined();
    rerender(
      <QueryClientProvider client={new QueryClient()}>
        <FolderStateStrip stand={ready({})} running={false} onRebuild={() => {}} nowMs={now} compact />
      </QueryClientProvider>,
    );
    expect(screen.queryByText('von pc1')).toBeNull();
    expect(screen.getByText('Neu einlesen')).toBeDefined();
  });

  it('notices a changed root and a capped walk', () => {
    const rebuild = vi.fn();
    show(
      <FolderStateStrip stand={ready({ wurzel_eintraege_jetzt: 1, gedeckelt: true, rechner: '' })} running={false} onRebuild={rebuild} nowMs={now} />,
    );
    expect(screen.getByText(/Der Ordner sieht anders aus als dieser Stand \(1 Eintrag in der Wurzel, 5 im gemerkten Stand\)\./)).toBeDefined();
    expect(screen.getByText(/Der Ordner ist grösser als erwartet/)).toBeDefined();
    expect(screen.queryByText(/^von /)).toBeNull();
    fireEvent.click(screen.getByText('Jetzt neu einlesen'));
    expect(rebuild).toHaveBeenCalledOnce();
  });
});

describe('FolderStatus', () => {
  it('reads the folder once on its own and then shows the strip', async () => {
    let built = false;
    handlers.tam_stand = () => (built ? ready({}) : { zustand: 'Laeuft', bisher: 0 });
    handlers.tam_index_bauen = () => {
      built = true;
      return null;
    };
    show(<FolderStatus>{(s) => <p>{s.dateien} Dateien</p>}</FolderStatus>);
    expect(await screen.findByText('10 Dateien')).toBeDefined();
    expect(calls.filter((c) => c === 'tam_index_bauen')).toHaveLength(1);
  });

  it('a build that keeps failing is tried a few times, then left to the person', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    handlers.tam_stand = () => ({ zustand: 'Laeuft', bisher: 0 });
    handlers.tam_index_bauen = () => {
      throw 'Das Einlesen wurde abgebrochen.';
    };
    show(<FolderStatus />);
    await screen.findByText('Der Ordner wird gelesen …');
    for (let i = 0; i < 10; i++) await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(calls.filter((c) => c === 'tam_index_bauen')).toHaveLength(4);
    expect(screen.getByText('Das Einlesen wurde abgebrochen.')).toBeDefined();
    fireEvent.click(screen.getByText('Neu einlesen'));
    await waitFor(() => expect(calls.filter((c) => c === 'tam_index_bauen')).toHaveLength(5));
  });

  it('an unreachable folder shows where it was, and the choice to point to where it is now', async () => {
    handlers.tam_stand = () => ({ zustand: 'WurzelUnerreichbar', zuletzt_hier: 'G:\\Meine Ablage\\TAM' });
    show(<FolderStatus />);
    expect(await screen.findByText('Der TAM-Ordner ist gerade nicht erreichbar')).toBeDefined();
    expect(screen.getByText('G:\\Meine Ablage\\TAM')).toBeDefined();
    expect(screen.getByRole('button', { name: 'Auf diesem Rechner suchen' })).toBeDefined();
    expect(screen.getByText('Oder einen Pfad einfügen')).toBeDefined();
  });
});
