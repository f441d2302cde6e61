// The settings' three levels and their tabs.

export type TabLevel = 'global' | 'unternehmen' | 'bereich';

export interface SettingsTab {
  key: string;
  label: string;
  level: TabLevel;
}

export const kSettingsTabs: readonly SettingsTab[] = [
  { key: 'darstellung', label: 'Darstellung', level: 'global' },
  { key: 'sicherheit', label: 'Sicherheit', level: 'global' },
  { key: 'benachrichtigungen', label: 'Benachrichtigungen', level: 'global' },
  { key: 'daten', label: 'Daten & Aufbewahrung', level: 'global' },
  { key: 'diagnose', label: 'Diagnose', level: 'global' },
  { key: 'unternehmen', label: 'Unternehmen', level: 'unternehmen' },
  { key: 'ki', label: 'KI', level: 'unternehmen' },
  { key: 'firma', label: 'Firma & Recht', level: 'unternehmen' },
  { key: 'steuern', label: 'Steuern & Konten', level: 'unternehmen' },
  { key: 'dokumente', label: 'Dokumente', level: 'unternehmen' },
  { key: 'bereich', label: 'Bereich', level: 'bereich' },
  { key: 'belegkopf', label: 'Belegkopf & Nummern', level: 'bereich' },
  { key: 'mail', label: 'Mail', level: 'bereich' },
  { key: 'automationen', label: 'Automatisierungen', level: 'bereich' },
  { key: 'papierkorb', label: 'Papierkorb', level: 'bereich' },
  { key: 'mitglieder', label: 'Mitglieder', level: 'bereich' },
  { key: 'geteilt', label: 'Geteilte Bereiche', level: 'bereich' },
];

/** Tabs shown for an area: company tabs only with a company; "Automatisierungen" goes with its view. */
export function tabsFor(options: { hasCompany: boolean; automationsVisible: boolean; linked: boolean }): SettingsTab[] {
  return kSettingsTabs.filter((t) => {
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
