// The palette's commands and the labels of search hits. Only what is built is offered:
// an action needs its view, a settings entry its tab or view.
import { isTabBuilt } from './settings/settingsTabs';
import { isBuilt, type ViewEntry } from './viewTable';

export interface PaletteCommand {
  key: string;
  label: string;
  hint: 'Aktion' | 'Modul' | 'Einstellungen';
  /** A view key, a settings tab ("settings#tab") or an intent ("view:intent"). */
  target: string;
}

const kSettingsEntries: readonly [string, string][] = [
  ['Diagnose · Fehlerbuch', 'settings#diagnose'],
  ['Mitglieder', 'settings#mitglieder'],
  ['Automationen', 'settings#automationen'],
  ['KI', 'settings#ki'],
  ['Benachrichtigungen', 'settings#benachrichtigungen'],
  ['Darstellung', 'settings#darstellung'],
  ['Papierkorb', 'settings#papierkorb'],
  ['Geteilte Bereiche', 'settings#geteilt'],
  ['Programm herunterladen', 'downloads'],
  ['Einstellungen', 'settings'],
];

function settingsTargetBuilt(target: string): boolean {
  if (target.startsWith('settings#')) return isTabBuilt(target.slice('settings#'.length));
  return isBuilt(target);
}

export function paletteCommands(visible: readonly ViewEntry[]): PaletteCommand[] {
  const has = (view: string) => visible.some((v) => v.view === view);
  const out: PaletteCommand[] = [];
  if (has('mail')) out.push({ key: 'a:mail', label: 'Mail schreiben', hint: 'Aktion', target: 'mail:compose' });
  if (has('adressbuch')) out.push({ key: 'a:kontakt', label: 'Neuer Kontakt', hint: 'Aktion', target: 'contacts:new' });
  if (has('invoices')) {
    out.push({ key: 'a:rechnung', label: 'Neue Rechnung', hint: 'Aktion', target: 'invoices:neue-rechnung' });
    out.push({ key: 'a:angebot', label: 'Neues Angebot', hint: 'Aktion', target: 'invoices:neues-angebot' });
  }
  for (const v of visible) out.push({ key: `m:${v.view}`, label: v.label, hint: 'Modul', target: v.view });
  for (const [label, target] of kSettingsEntries) {
    if (!settingsTargetBuilt(target)) continue;
    out.push({ key: `s:${label}`, label, hint: 'Einstellungen', target });
  }
  return out;
}

export function filterCommands(commands: readonly PaletteCommand[], text: string): PaletteCommand[] {
  const needle = text.trim().toLocaleLowerCase('de');
  if (!needle) return [...commands];
  return commands.filter((c) => c.label.toLocaleLowerCase('de').includes(needle));
}

export const kHitTypeLabels: Record<string, string> = {
  contact: 'Kontakt',
  company: 'Firma',
  deal: 'Deal',
  project: 'Projekt',
  task: 'Aufgabe',
  file: 'Dokument',
  document: 'Beleg',
  expense: 'Ausgabe',
  order: 'Auftrag',
  shop_order: 'Bestellung',
  mail_thread: 'Mail',
  calendar_event: 'Termin',
  messenger_chat: 'Chat',
};

export interface SearchHit {
  entity_type: string;
  entity_id: string;
  title: string | null;
  subtitle: string | null;
  workspace_id?: string | null;
}
