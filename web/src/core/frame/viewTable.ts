// The views of the frame, in menu order. Every view plugs its component into the view
// registry under its key; the frame decides from this table what the menu shows.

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
}

export const kViewTable: readonly ViewEntry[] = [
  { view: 'dashboard', label: 'Übersicht', group: 'arbeit', width: 'breit' },
  { view: 'mail', label: 'Mail', group: 'arbeit', module: 'mail', width: 'voll' },
  { view: 'messenger', label: 'Messenger', group: 'arbeit', module: 'messenger', width: 'voll' },
  { view: 'calendar', label: 'Kalender', group: 'arbeit', module: 'calendar', width: 'voll' },
  { view: 'adressbuch', label: 'Kontakte & Firmen', group: 'arbeit', module: 'crm', width: 'breit' },
  { view: 'pipeline', label: 'Pipeline', group: 'arbeit', module: 'crm', width: 'voll' },
  { view: 'orders', label: 'Aufträge', group: 'arbeit', module: 'projects', width: 'breit' },
  { view: 'tasks', label: 'Planner', group: 'arbeit', module: 'projects', width: 'voll' },
  { view: 'zeiten', label: 'Zeiten', group: 'arbeit', module: 'projects', width: 'breit' },
  { view: 'files', label: 'Dokumente', group: 'arbeit', module: 'documents', width: 'breit' },
  { view: 'prompts', label: 'Prompt-Generator', group: 'arbeit', abschaltbar: true, width: 'breit' },
  { view: 'downloads', label: 'Programm laden', group: 'arbeit', nurWeb: true, abschaltbar: true, width: 'lese' },
  { view: 'invoices', label: 'Rechnungen', group: 'finanzen', module: 'invoices', width: 'breit' },
  { view: 'expenses', label: 'Ausgaben', group: 'finanzen', module: 'expenses', width: 'breit' },
  { view: 'shop', label: 'Verkaufskanäle', group: 'finanzen', module: 'commerce', width: 'breit' },
  { view: 'lager', label: 'Lager', group: 'finanzen', module: 'lager', width: 'breit' },
  { view: 'dunning', label: 'Mahnwesen', group: 'finanzen', module: 'invoices', width: 'breit' },
  { view: 'gewinn', label: 'Gewinn', group: 'finanzen', module: 'commerce', width: 'breit' },
  { view: 'kalkulation', label: 'Kalkulation', group: 'finanzen', module: 'kalkulation', width: 'breit' },
  { view: 'reports', label: 'Auswertungen', group: 'finanzen', module: 'invoices', width: 'breit' },
  { view: 'glossar', label: 'Begriffe', group: 'finanzen', abschaltbar: true, width: 'breit' },
  { view: 'automations', label: 'Automatisierungen', group: 'system', module: 'automations', width: 'breit' },
  { view: 'ai', label: 'KI', group: 'system', width: 'breit' },
  { view: 'notifications', label: 'Benachrichtigungen', group: 'system', width: 'breit' },
  { view: 'papierkorb', label: 'Papierkorb', group: 'system', width: 'breit' },
  { view: 'settings', label: 'Einstellungen', group: 'system', width: 'breit' },
  { view: 'members', label: 'Mitglieder', group: 'system', width: 'breit' },
  { view: 'geteilt', label: 'Geteilte Bereiche', group: 'system', width: 'breit' },
  { view: 'theme', label: 'Darstellung', group: 'system', width: 'breit' },
];

/** Views that are opened but never listed in the menu. */
export const kOtherViews: readonly ViewEntry[] = [
  { view: 'contacts', label: 'Kontakte & Firmen', group: 'arbeit', module: 'crm', width: 'breit' },
  { view: 'companies', label: 'Kontakte & Firmen', group: 'arbeit', module: 'crm', width: 'breit' },
  { view: 'system', label: 'Systemlage', group: 'system', width: 'breit' },
  { view: 'vedizedaze', label: 'Vedizedaze', group: 'system', width: 'voll' },
  { view: 'diagnose', label: 'Diagnose', group: 'system', width: 'breit' },
];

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

/** The menu's views of an area, in table order. */
export function visibleViews(modules: Modules, desktop: boolean): ViewEntry[] {
  return kViewTable.filter((e) => isViewVisible(e, modules, desktop));
}

/** The views an area's switch list offers: switchable views of "Arbeit" and "Finanzen". */
export function moduleSwitches(): ViewEntry[] {
  return kViewTable.filter((e) => e.group !== 'system' && isSwitchable(e));
}

/** May the frame stay on this view in this area? Unknown keys count as not visible. */
export function canShowView(view: string, modules: Modules, desktop: boolean, vedizedazeOn = false): boolean {
  if (view === 'vedizedaze') return vedizedazeOn;
  const entry = viewEntry(view);
  if (!entry) return false;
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
