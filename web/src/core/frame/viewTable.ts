// The views of the frame, in menu order. Every view plugs its component into the view
// registry under its key; the frame decides from this table what the menu shows. A view
// whose part is not built yet (`gebaut` false) is offered nowhere: not in the menu, the
// palette, the jump keys nor the module switches. Building a part switches its line on.

export type ViewGroup = 'arbeit' | 'finanzen' | 'system';
export type ViewWidth = 'lese' | 'breit' | 'voll';

export interface ViewEntry {
  view: string;
  label: string;
  group: ViewGroup;
  /** The rights area (module) behind the view; switching it off hides the view. */
  module?: string;
  /** May be switched off without being a module. */
  abschaltbar?: boolean;
  /** Never shown in the desktop program. */
  nurWeb?: boolean;
  width: ViewWidth;
  /** Its part is built; an unbuilt view is not offered anywhere. */
  gebaut: boolean;
}

export const kViewTable: readonly ViewEntry[] = [
  { view: 'dashboard', label: 'Übersicht', group: 'arbeit', width: 'breit', gebaut: true },
  { view: 'mail', label: 'Mail', group: 'arbeit', module: 'mail', width: 'voll', gebaut: false },
  { view: 'messenger', label: 'Messenger', group: 'arbeit', module: 'messenger', width: 'voll', gebaut: false },
  { view: 'calendar', label: 'Kalender', group: 'arbeit', module: 'calendar', width: 'voll', gebaut: false },
  { view: 'adressbuch', label: 'Kontakte & Firmen', group: 'arbeit', module: 'crm', width: 'breit', gebaut: true },
  { view: 'pipeline', label: 'Pipeline', group: 'arbeit', module: 'crm', width: 'voll', gebaut: false },
  { view: 'orders', label: 'Aufträge', group: 'arbeit', module: 'projects', width: 'breit', gebaut: false },
  { view: 'tasks', label: 'Planner', group: 'arbeit', module: 'projects', width: 'voll', gebaut: false },
  { view: 'zeiten', label: 'Zeiten', group: 'arbeit', module: 'projects', width: 'breit', gebaut: false },
  { view: 'files', label: 'Dokumente', group: 'arbeit', module: 'documents', width: 'breit', gebaut: false },
  { view: 'prompts', label: 'Prompt-Generator', group: 'arbeit', abschaltbar: true, width: 'breit', gebaut: false },
  { view: 'downloads', label: 'Programm laden', group: 'arbeit', nurWeb: true, abschaltbar: true, width: 'lese', gebaut: false },
  { view: 'invoices', label: 'Rechnungen', group: 'finanzen', module: 'invoices', width: 'breit', gebaut: true },
  { view: 'expenses', label: 'Ausgaben', group: 'finanzen', module: 'expenses', width: 'breit', gebaut: true },
  { view: 'shop', label: 'Verkaufskanäle', group: 'finanzen', module: 'commerce', width: 'breit', gebaut: false },
  { view: 'lager', label: 'Lager', group: 'finanzen', module: 'lager', width: 'breit', gebaut: false },
  { view: 'dunning', label: 'Mahnwesen', group: 'finanzen', module: 'invoices', width: 'breit', gebaut: true },
  { view: 'gewinn', label: 'Gewinn', group: 'finanzen', module: 'commerce', width: 'breit', gebaut: true },
  { view: 'kalkulation', label: 'Kalkulation', group: 'finanzen', module: 'kalkulation', width: 'breit', gebaut: false },
  { view: 'reports', label: 'Auswertungen', group: 'finanzen', module: 'invoices', width: 'breit', gebaut: true },
  { view: 'glossar', label: 'Begriffe', group: 'finanzen', abschaltbar: true, width: 'breit', gebaut: false },
  { view: 'automations', label: 'Automatisierungen', group: 'system', module: 'automations', width: 'breit', gebaut: false },
  { view: 'ai', label: 'KI', group: 'system', width: 'breit', gebaut: true },
  { view: 'notifications', label: 'Benachrichtigungen', group: 'system', width: 'breit', gebaut: true },
  { view: 'papierkorb', label: 'Papierkorb', group: 'system', width: 'breit', gebaut: true },
  { view: 'settings', label: 'Einstellungen', group: 'system', width: 'breit', gebaut: true },
  { view: 'members', label: 'Mitglieder', group: 'system', width: 'breit', gebaut: true },
  { view: 'geteilt', label: 'Geteilte Bereiche', group: 'system', width: 'breit', gebaut: false },
  { view: 'theme', label: 'Darstellung', group: 'system', width: 'breit', gebaut: true },
];

/** Views that are opened but never listed in the menu. */
export const kOtherViews: readonly ViewEntry[] = [
  { view: 'contacts', label: 'Kontakte & Firmen', group: 'arbeit', module: 'crm', width: 'breit', gebaut: true },
  { view: 'companies', label: 'Kontakte & Firmen', group: 'arbeit', module: 'crm', width: 'breit', gebaut: true },
  { view: 'system', label: 'Systemlage', group: 'system', width: 'breit', gebaut: true },
  { view: 'vedizedaze', label: 'Vedizedaze', group: 'system', width: 'voll', gebaut: true },
  { view: 'diagnose', label: 'Diagnose', group: 'system', width: 'breit', gebaut: true },
];

/** Parts of the frame that are no view: offered only once built. */
export const kBuiltFeatures = {
  /** The notification bell with its list. */
  glocke: false,
  /** The AI assistant beside every view (Strg/Cmd + J). */
  assistent: false,
} as const;

/** System views that open the settings on one of their tabs. */
export const kSettingsTabOfView: Readonly<Record<string, string>> = {
  automations: 'automationen',
  ai: 'ki',
  notifications: 'benachrichtigungen',
  papierkorb: 'papierkorb',
  members: 'mitglieder',
  geteilt: 'geteilt',
  theme: 'darstellung',
  diagnose: 'diagnose',
};

export type Modules = Record<string, unknown> | null | undefined;

export function viewEntry(view: string): ViewEntry | undefined {
  return kViewTable.find((e) => e.view === view) ?? kOtherViews.find((e) => e.view === view);
}

/** Views of a table whose part is built. */
export function builtViews(table: readonly ViewEntry[] = kViewTable): ViewEntry[] {
  return table.filter((e) => e.gebaut);
}

/** Is this view's part built? Unknown keys are not. */
export function isBuilt(view: string): boolean {
  return viewEntry(view)?.gebaut === true;
}

/** Can this view be switched off for an area? */
export function isSwitchable(entry: ViewEntry): boolean {
  return entry.module !== undefined || entry.abschaltbar === true;
}

/**
 * Shown when it is not web-only or the page runs in a browser, and when it is not
 * switchable or its switch is not false. Values for other views are ignored.
 */
export function isViewVisible(entry: ViewEntry, modules: Modules, desktop: boolean): boolean {
  if (entry.nurWeb && desktop) return false;
  if (!isSwitchable(entry)) return true;
  const value = modules && typeof modules === 'object' ? modules[entry.view] : undefined;
  return value !== false;
}

/** The menu's views of an area, in table order: built and not switched off. */
export function visibleViews(modules: Modules, desktop: boolean, table: readonly ViewEntry[] = kViewTable): ViewEntry[] {
  return table.filter((e) => e.gebaut && isViewVisible(e, modules, desktop));
}

/** The views an area's switch list offers: built switchable views of "Arbeit" and "Finanzen". */
export function moduleSwitches(table: readonly ViewEntry[] = kViewTable): ViewEntry[] {
  return table.filter((e) => e.gebaut && e.group !== 'system' && isSwitchable(e));
}

/** May the frame stay on this view in this area? Unknown and unbuilt keys count as not visible. */
export function canShowView(view: string, modules: Modules, desktop: boolean, vedizedazeOn = false): boolean {
  if (view === 'vedizedaze') return vedizedazeOn;
  const entry = viewEntry(view);
  if (!entry?.gebaut) return false;
  if (entry.view === 'contacts' || entry.view === 'companies') {
    const book = kViewTable.find((e) => e.view === 'adressbuch')!;
    return isViewVisible(book, modules, desktop);
  }
  return isViewVisible(entry, modules, desktop);
}

export const kWidthClass: Record<ViewWidth, string> = {
  lese: 'mx-auto w-full max-w-[56rem]',
  breit: 'mx-auto w-full max-w-[2200px]',
  voll: 'w-full',
};

/** Views that fill the height without page scrolling. */
export function isFullHeight(view: string, prefs: { mailAnsicht?: unknown; tasksAnsicht?: unknown; narrow: boolean }): boolean {
  if (view === 'messenger' || view === 'pipeline') return true;
  if (view === 'mail') return !prefs.narrow && prefs.mailAnsicht === 'zentrale';
  if (view === 'tasks') return (prefs.tasksAnsicht ?? 'board') === 'board';
  return false;
}
