// The settings' three levels and their tabs. A tab whose part is not built yet
// (`gebaut` false) is not shown; building the part switches its line on.

export type TabLevel = 'global' | 'unternehmen' | 'bereich';

export interface SettingsTab {
  key: string;
  label: string;
  level: TabLevel;
  gebaut: boolean;
}

export const kSettingsTabs: readonly SettingsTab[] = [
  { key: 'darstellung', label: 'Darstellung', level: 'global', gebaut: true },
  { key: 'sicherheit', label: 'Sicherheit', level: 'global', gebaut: true },
  { key: 'benachrichtigungen', label: 'Benachrichtigungen', level: 'global', gebaut: true },
  { key: 'daten', label: 'Daten & Aufbewahrung', level: 'global', gebaut: true },
  { key: 'diagnose', label: 'Diagnose', level: 'global', gebaut: true },
  { key: 'unternehmen', label: 'Unternehmen', level: 'unternehmen', gebaut: true },
  { key: 'ki', label: 'KI', level: 'unternehmen', gebaut: true },
  { key: 'firma', label: 'Firma & Recht', level: 'unternehmen', gebaut: true },
  { key: 'steuern', label: 'Steuern & Konten', level: 'unternehmen', gebaut: true },
  { key: 'bereich', label: 'Bereich', level: 'bereich', gebaut: true },
  { key: 'dokumente', label: 'Dokumente', level: 'bereich', gebaut: true },
  { key: 'belegkopf', label: 'Belegkopf & Nummern', level: 'bereich', gebaut: true },
  { key: 'mail', label: 'Mail', level: 'bereich', gebaut: false },
  { key: 'automationen', label: 'Automatisierungen', level: 'bereich', gebaut: false },
  { key: 'papierkorb', label: 'Papierkorb', level: 'bereich', gebaut: true },
  { key: 'mitglieder', label: 'Mitglieder', level: 'bereich', gebaut: true },
  { key: 'geteilt', label: 'Geteilte Bereiche', level: 'bereich', gebaut: false },
];

/** Is this settings tab's part built? */
export function isTabBuilt(key: string): boolean {
  return kSettingsTabs.some((t) => t.key === key && t.gebaut);
}

/** Tabs shown for an area: built ones; company tabs only with a company; "Automatisierungen" goes with its view. */
export function tabsFor(options: { hasCompany: boolean; automationsVisible: boolean; linked: boolean }): SettingsTab[] {
  return kSettingsTabs.filter((t) => {
    if (!t.gebaut) return false;
    if (t.level === 'unternehmen' && !options.hasCompany) return false;
    if (t.key === 'automationen' && !options.automationsVisible) return false;
    if (t.key === 'daten' && options.linked) return false;
    return true;
  });
}

export function levelHeading(level: TabLevel, companyName: string | null, areaName: string): string {
  if (level === 'global') return 'Global · dein Konto und dieses Gerät';
  if (level === 'unternehmen') return companyName ? `Unternehmen · ${companyName}` : 'Unternehmen';
  return `Bereich · ${areaName}`;
}
