import { describe, expect, it } from 'vitest';
import { accentTextColour, readAppearance, storedForm, kDefaultVars } from './appearance';
import { JumpKeys, zoomAfterKey } from './keyboard';
import { parseNavMemory, pickActiveArea } from './navMemory';
import { parseIntent, resolveOpen } from './openThing';
import { filterCommands, paletteCommands } from './paletteEntries';
import { shortcutRows } from './ShortcutOverview';
import { tabsFor } from './settings/settingsTabs';
import { canShowView, isViewVisible, kViewTable, moduleSwitches, visibleViews, type ViewEntry } from './viewTable';
import { isNewerVersion } from './versionCompare';
import { dataIsNewer } from './Banners';

const entry = (view: string) => kViewTable.find((e) => e.view === view)!;
// The visibility rules as they will hold once every part is built.
const allBuilt: ViewEntry[] = kViewTable.map((e) => ({ ...e, gebaut: true }));

describe('visibility', () => {
  it.each([
    // view, modules, desktop, visible
    ['mail', null, false, true],
    ['mail', { mail: false }, false, false],
    ['mail', { mail: 'false' }, false, true],
    ['dashboard', { dashboard: false }, false, true], // neither module nor switchable: ignored
    ['glossar', { glossar: false }, false, false], // switchable without a module
    ['downloads', null, false, true],
    ['downloads', null, true, false], // web only
    ['downloads', { downloads: true }, true, false],
    ['downloads', { downloads: false }, false, false],
    ['settings', { settings: false }, true, true],
  ] as const)('%s with %j in desktop=%s → %s', (view, modules, desktop, visible) => {
    expect(isViewVisible(entry(view), modules, desktop)).toBe(visible);
  });

  it('mail off: no menu entry, no palette entry, and "g 2" lands on the next view', () => {
    const views = visibleViews({ mail: false }, false, allBuilt);
    expect(views.map((v) => v.view)).not.toContain('mail');
    expect(views[1]!.view).toBe('messenger');
    const commands = paletteCommands(views);
    expect(commands.map((c) => c.label)).not.toContain('Mail');
    expect(commands.map((c) => c.label)).not.toContain('Mail schreiben');
    expect(canShowView('mail', { mail: false }, false)).toBe(false);
    expect(canShowView('contacts', { adressbuch: false }, false)).toBe(false);
    expect(canShowView('vedizedaze', null, true, false)).toBe(false);
  });

  it('lists the web-only switch in the desktop program too, and no system view', () => {
    const keys = moduleSwitches(allBuilt).map((v) => v.view);
    expect(keys).toContain('downloads');
    expect(keys).toContain('glossar');
    expect(keys).not.toContain('dashboard');
    expect(keys).not.toContain('automations');
  });

  it('filters palette commands by a case-insensitive part of the label', () => {
    const cmds = paletteCommands(visibleViews(null, false));
    expect(filterCommands(cmds, 'rech').map((c) => [c.label, c.target])).toEqual([
      ['Neue Rechnung', 'invoices:neue-rechnung'],
      ['Rechnungen', 'invoices'],
    ]);
    expect(filterCommands(cmds, 'angebot').map((c) => [c.label, c.hint])).toEqual([['Neues Angebot', 'Aktion']]);
    expect(filterCommands(cmds, 'PAPIERK').map((c) => c.hint)).toEqual(['Modul', 'Einstellungen']);
  });
});

describe('only what is built is offered', () => {
  // A built view and an unbuilt one of each kind: plain, module, switchable, web only, system.
  it.each([
    ['dashboard', true],
    ['adressbuch', true],
    ['invoices', true],
    ['expenses', true],
    ['papierkorb', true],
    ['mail', false],
    ['orders', false],
    ['glossar', false],
    ['downloads', false],
    ['ai', true],
    ['geteilt', false],
    ['notifications', true], // opens its settings tab, which holds the program section
  ])('%s built: %s — menu, jump keys, switches, palette and staying on it agree', (view, built) => {
    expect(entry(view).gebaut).toBe(built);
    const visible = visibleViews(null, false);
    expect(visible.some((v) => v.view === view)).toBe(built);
    expect(canShowView(view, null, false)).toBe(built);
    if (entry(view).group !== 'system' && isSwitchable(view)) expect(moduleSwitches().some((v) => v.view === view)).toBe(built);
    expect(paletteCommands(visible).some((c) => c.target === view)).toBe(built);
  });

  it('the palette offers no action, settings entry or module that leads to nothing built', () => {
    const labels = paletteCommands(visibleViews(null, false)).map((c) => c.label);
    expect(labels).toEqual(expect.arrayContaining(['Neuer Kontakt', 'Rechnungen', 'Papierkorb', 'Darstellung', 'Einstellungen', 'Diagnose · Fehlerbuch']));
    for (const gone of ['Mail schreiben', 'Mail', 'Automationen', 'Geteilte Bereiche', 'Programm herunterladen']) {
      expect(labels).not.toContain(gone);
    }
  });

  it('no settings tab, shortcut or jump leads to an unbuilt part', () => {
    const tabs = tabsFor({ hasCompany: true, automationsVisible: true, linked: false }).map((t) => t.key);
    expect(tabs).toEqual(['darstellung', 'sicherheit', 'benachrichtigungen', 'daten', 'diagnose', 'unternehmen', 'ki', 'firma', 'steuern', 'bereich', 'dokumente', 'belegkopf', 'papierkorb', 'mitglieder']);
    const keys = shortcutRows().map(([k]) => k);
    expect(keys).not.toContain('Strg/Cmd + J');
    expect(keys).not.toContain('Strg/Cmd + Enter');
    expect(keys).toContain('G, dann 1–9');
    // "g 2" opens the second built entry, not the unbuilt Mail.
    expect(visibleViews(null, false)[1]!.view).toBe('adressbuch');
  });
});

function isSwitchable(view: string): boolean {
  const e = entry(view);
  return e.module !== undefined || e.abschaltbar === true;
}

describe('navigation memory', () => {
  it.each([
    [null, { view: 'dashboard', activeId: null, open: {} }],
    ['{kaputt', { view: 'dashboard', activeId: null, open: {} }],
    ['[1,2]', { view: 'dashboard', activeId: null, open: {} }],
    [
      JSON.stringify({ view: 'orders', activeId: 'a1', open: { a1: { orders: 'o1', mail: 7, tasks: 't', companies: 'c' }, a2: 'x' } }),
      { view: 'orders', activeId: 'a1', open: { a1: { orders: 'o1', companies: 'c' } } },
    ],
    [JSON.stringify({ view: 3, activeId: '' }), { view: 'dashboard', activeId: null, open: {} }],
  ])('reads %s', (text, expected) => {
    expect(parseNavMemory(text)).toEqual(expected);
  });

  it('falls back to the first area when the remembered one is gone', () => {
    expect(pickActiveArea('weg', ['a', 'b'])).toBe('a');
    expect(pickActiveArea('b', ['a', 'b'])).toBe('b');
    expect(pickActiveArea(null, [])).toBeNull();
  });
});

describe('opening a thing', () => {
  it.each([
    ['invoice', 'i1', { view: 'invoices', itemId: 'i1' }],
    ['document', 'd1', { view: 'invoices', itemId: 'd1' }],
    ['mail', 't1', { view: 'mail', itemId: 't1' }],
    ['mail_message', 'm1', { view: 'mail', mailMessageId: 'm1' }],
    ['contact', 'c1', { view: 'contacts', itemId: 'c1' }],
    ['company', 'f1', { view: 'companies', itemId: 'f1' }],
    ['product', 'p1', { view: 'lager', itemId: 'p1' }],
    ['project', 'p2', { view: 'tasks', itemId: 'p2' }],
    ['messenger_channel', 'k1', { view: 'messenger' }],
    ['deal', 'x', { view: 'pipeline' }],
    ['file', 'x', { view: 'files' }],
    ['invoice', null, { view: 'invoices' }],
    ['unbekannt', 'x', { view: 'dashboard' }],
  ])('%s %s', (type, id, expected) => {
    expect(resolveOpen(type, id)).toEqual(expected);
  });

  it('reads intents', () => {
    expect(parseIntent('contacts:new')).toEqual({ view: 'contacts', intent: 'new' });
    expect(parseIntent('mail:compose')).toEqual({ view: 'mail', intent: 'compose' });
    expect(parseIntent('mail')).toBeNull();
  });
});

describe('version comparison', () => {
  it.each([
    ['v1.0.10', '1.0.9', true],
    ['1.0.9', 'v1.0.10', false],
    ['1.1', '1.0.99', true],
    ['1.0', '1.0.0', false],
    ['1.0.1', '1.0', true],
    ['1.0.282+abc', '1.0.282', false],
    ['1.0.283-rc1', '1.0.282', true],
    ['2', '10', false],
  ])('%s newer than %s: %s', (a, b, newer) => {
    expect(isNewerVersion(a, b)).toBe(newer);
  });
});

describe('data level', () => {
  it.each([
    ['0010', '0009', true],
    ['0009', '0009', false],
    ['0008', '0009', false],
    ['0490', '0489', true],
    ['10', '0009', true], // compared as numbers, not as texts
    ['kaputt', '0009', false],
  ])('database at %s, built for %s: banner %s', (server, built, shown) => {
    expect(dataIsNewer(server, built)).toBe(shown);
  });
});

describe('keyboard', () => {
  it('"g" then a digit within 1200 ms jumps; later or other keys do nothing', () => {
    let t = 0;
    const keys = new JumpKeys(() => t);
    expect(keys.press('g')).toBeNull();
    t = 1200;
    expect(keys.press('2')).toBe(1);
    keys.press('g');
    t += 1300;
    expect(keys.press('2')).toBeNull();
    keys.press('g');
    expect(keys.press('x')).toBeNull();
    expect(keys.press('3')).toBeNull(); // the jump was used up
    expect(keys.press('0')).toBeNull();
  });

  it.each([
    [1, '+', 1.1],
    [1, '=', 1.1],
    [1.95, '+', 2],
    [0.5, '-', 0.5],
    [1.3, '0', 1],
    [0.7, '-', 0.6],
    [1, 'x', null],
  ])('zoom %s with %s → %s', (zoom, key, next) => {
    expect(zoomAfterKey(zoom, key)).toBe(next);
  });
});

describe('appearance', () => {
  it.each([
    ['#3b82f6', '#ffffff'],
    ['#ffffff', '#18181b'],
    ['#d97706', '#ffffff'],
    ['#facc15', '#18181b'],
    ['#0ea5e9', '#ffffff'],
    ['#bae6fd', '#18181b'],
  ])('text on %s is %s', (accent, text) => {
    expect(accentTextColour(accent)).toBe(text);
  });

  it('replaces a stored 0.5rem radius only in appearances saved before versioning', () => {
    expect(readAppearance({ mode: 'dark', vars: { radius: '0.5rem' } })!.vars.radius).toBe(kDefaultVars.radius);
    const saved = storedForm({ mode: 'dark', vars: { ...kDefaultVars, radius: '0.5rem' } });
    expect(readAppearance(JSON.parse(JSON.stringify(saved)))!.vars.radius).toBe('0.5rem');
    expect(readAppearance({ vars: { radius: '1.5rem', zoom: 9, accent: 'rot' } })!.vars).toMatchObject({ radius: '1.5rem', zoom: 2, accent: '#3b82f6' });
    expect(readAppearance({})).toBeNull();
    expect(readAppearance({ mode: 'bunt' })!.mode).toBe('system');
  });
});
