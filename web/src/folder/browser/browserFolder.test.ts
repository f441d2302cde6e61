import { IDBFactory } from 'fake-indexeddb';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import cases from '../../../../desktop/tam/cases/visibility.json';
import { BrowserFolder } from './browserFolder';
import {
  buildBrowserIndex,
  fullTextSearch,
  needleOf,
  type DirectoryHandleLike,
  type FileHandleLike,
} from './browserIndex';
import { endingOf, junkName, skippedDirectory, visible, type VisibilityRules } from './visibility';

const rules: VisibilityRules = { credentialKeys: cases.rules.credential_keys, hiddenFolder: cases.rules.hidden_folder };

describe('visibility (cases shared with the desktop program)', () => {
  it.each(cases.keys)('$key', ({ key, listed, readable }) => {
    expect(visible(rules, key, 'anzeigen')).toBe(listed);
    expect(visible(rules, key, 'lesen')).toBe(readable);
  });

  it('endings and walk filters', () => {
    for (const [name, ending] of cases.endings) expect(endingOf(name as string)).toBe(ending);
    for (const n of cases.junk) expect(junkName(n)).toBe(true);
    for (const n of cases.not_junk) expect(junkName(n)).toBe(false);
    for (const n of cases.skipped_directories) expect(skippedDirectory(n)).toBe(true);
    for (const n of cases.entered_directories) expect(skippedDirectory(n)).toBe(false);
  });
});

// A directory tree as nested objects: a string is a file's content, an Error a file
// that fails, a BrokenDir a directory that cannot be listed, an object a directory.
class BrokenDir {}
type Tree = { [name: string]: string | Error | BrokenDir | Tree };

function fileHandle(name: string, content: string | Error, modified = 1_772_366_400_000): FileHandleLike {
  return {
    kind: 'file',
    name,
    getFile: async () => {
      if (content instanceof Error) throw content;
      return { size: new TextEncoder().encode(content).length, lastModified: modified, text: async () => content };
    },
  };
}

function dirHandle(name: string, tree: Tree | BrokenDir): DirectoryHandleLike & Record<string, unknown> {
  return {
    kind: 'directory',
    name,
    async *values() {
      if (tree instanceof BrokenDir) throw new Error('NotReadableError');
      for (const [n, v] of Object.entries(tree as Tree)) {
        yield typeof v === 'string' || v instanceof Error ? fileHandle(n, v) : dirHandle(n, v);
      }
    },
    getFileHandle: async (n: string) => {
      if (typeof (tree as Tree)[n] !== 'string') throw new Error('NotFoundError');
      return {};
    },
    getDirectoryHandle: async (n: string) => {
      const v = (tree as Tree)[n];
      if (!v || typeof v === 'string' || v instanceof Error) throw new Error('NotFoundError');
      return {};
    },
  };
}

const tamTree = (more: Tree = {}): Tree => ({ 'START-HIER.md': '# Start\n', '00-ZENTRALE': {}, '40-SHOPS': {}, ...more });

describe('the index in the page', () => {
  it('filters, counts and sorts by key', async () => {
    const root = dirHandle(
      'TAM',
      tamTree({
        '40-SHOPS': { laden: { 'preise.csv': '12345', '.DS_Store': 'x', node_modules: { 'a.js': 'x' } }, kaputt: new BrokenDir() },
        '99-Privat': { 'tagebuch.md': 'x' },
        'Zeitung.md': 'abc',
        'ärger.md': new Error('weg'),
        'Apfel.md': '',
      }),
    );
    const progress: number[] = [];
    const index = await buildBrowserIndex(root, rules, (n) => progress.push(n));
    expect(index.entries.map((e) => e.schluessel)).toEqual([
      '00-ZENTRALE', '40-SHOPS', '40-SHOPS/kaputt', '40-SHOPS/laden', '40-SHOPS/laden/preise.csv', 'Apfel.md',
      'START-HIER.md', 'Zeitung.md',
    ]);
    expect(index.state).toMatchObject({
      zustand: 'Bereit', wurzel: 'TAM', rechner: 'dieser Browser', dateien: 4, ordner: 4, bytes: 8 + 5 + 3,
      gesperrt: 1, uebersprungen: 2, verknuepfungen: 0, gedeckelt: false, wurzel_eintraege_damals: 7, wurzel_eintraege_jetzt: 7,
    });
    expect(progress.at(-1)).toBe(index.entries.length + 1); // the failing file was collected, then dropped
  });

  it('reads fourteen levels and no deeper', async () => {
    let tree: Tree = { 'tief.md': 'x' };
    for (let i = 15; i >= 1; i--) tree = { [`e${i}`]: tree };
    const index = await buildBrowserIndex(dirHandle('r', tree), rules, () => {});
    expect(index.entries).toHaveLength(14);
    expect(index.entries.at(-1)?.schluessel.split('/')).toHaveLength(14);
  });

  it('stops listing at 80 000 entries', async () => {
    const many: Tree = {};
    for (let i = 0; i < 80_010; i++) many[`f${i}.txt`] = '';
    const index = await buildBrowserIndex(dirHandle('r', { viele: many }), rules, () => {});
    expect(index.state.gedeckelt).toBe(true);
    expect(index.entries).toHaveLength(80_000);
  });
});

describe('search in the page', () => {
  it('needle', () => {
    expect(needleOf(' a ')).toBeNull();
    expect(needleOf('\u00a0Äb ')).toBe('äb');
  });

  it('first match per line, context in UTF-16 units, lines at \\n only', () => {
    const entries = [{ schluessel: 'a.md', name: 'a.md', ordner: false, bytes: 0, geaendert: null, bereich: 'a.md', endung: 'md' }];
    const long = 'ä'.repeat(70);
    const texts = new Map([['a.md', `RECHNUNG 2026 und rechnung\r\n${long}Rechnung${'€'.repeat(100)}\nkeine\n`]]);
    const hits = fullTextSearch(entries, texts, 'rechnung');
    expect(hits).toHaveLength(2);
    expect(hits[0]).toMatchObject({ zeile: 1, vorher: '', treffer: 'RECHNUNG', nachher: ' 2026 und rechnung\r' });
    expect(hits[1]).toMatchObject({ zeile: 2, vorher: 'ä'.repeat(60), treffer: 'Rechnung', nachher: '€'.repeat(90) });
  });
});

describe('the browser folder', () => {
  let permission: PermissionState;
  let picked: DirectoryHandleLike & Record<string, unknown>;

  beforeEach(() => {
    vi.stubGlobal('indexedDB', new IDBFactory());
    permission = 'granted';
    picked = Object.assign(dirHandle('TAM', tamTree({ '40-SHOPS': { 'notiz.md': 'Rechnung' } })), {
      queryPermission: async () => permission,
      requestPermission: async () => permission,
    });
    // IndexedDB keeps a structured clone; the fake handles are functions, so keep them by reference.
    vi.stubGlobal('structuredClone', (x: unknown) => x);
    window.showDirectoryPicker = vi.fn(async () => picked);
  });

  it('from nothing to a read folder, and forgotten again', async () => {
    const folder = new BrowserFolder(rules);
    expect(await folder.state()).toEqual({ zustand: 'NichtEingerichtet' });
    await expect(folder.build()).rejects.toThrow('Es ist noch kein Ordner ausgewählt.');
    await folder.pick();
    expect(window.showDirectoryPicker).toHaveBeenCalledWith({ id: 'tam-vedizedaze', mode: 'read' });
    expect(await folder.state()).toEqual({ zustand: 'Laeuft', bisher: 0 });
    await folder.build();
    expect(await folder.state()).toMatchObject({ zustand: 'Bereit', dateien: 2 });
    expect((await folder.find('rechnung', true)).map((h) => h.schluessel)).toEqual(['40-SHOPS/notiz.md']);
    expect((await folder.tree('40-SHOPS')).map((e) => e.name)).toEqual(['notiz.md']);

    permission = 'prompt';
    expect(await folder.state()).toEqual({ zustand: 'WurzelUnerreichbar', zuletzt_hier: 'TAM' });
    expect(await folder.rememberedWithoutPermission()).toBe('TAM');
    permission = 'denied';
    await expect(folder.permit()).rejects.toThrow('Ohne Leseerlaubnis für den Ordner geht es nicht.');

    await folder.forget();
    expect(await folder.state()).toEqual({ zustand: 'NichtEingerichtet' });
  });

  it('refuses a folder without the markers and a browser without the picker', async () => {
    picked = dirHandle('Fotos', { 'START-HIER.md': 'x', '00-ZENTRALE': {} });
    const folder = new BrowserFolder(rules);
    await expect(folder.pick()).rejects.toThrow(
      'Das ist nicht der TAM-Ordner — START-HIER.md, 00-ZENTRALE oder 40-SHOPS fehlt.',
    );
    delete window.showDirectoryPicker;
    await expect(folder.pick()).rejects.toThrow('Dieser Browser kann keine Ordner öffnen. Chrome oder Edge benutzen.');
  });
});
