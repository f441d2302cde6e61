// Retention rules as the settings show them. Pure.

export type RetentionCategory = 'mail_papierkorb' | 'mail_spam' | 'ki_nutzung' | 'benachrichtigungen';

export interface RetentionRule {
  id: string;
  workspace_id: string;
  kategorie: RetentionCategory;
  tage: number;
  nur_gelesene: boolean | number;
  aktiv: boolean | number;
  zuletzt_lauf: string | null;
  zuletzt_geloescht: number | null;
}

export const kRetentionCategories: readonly { key: RetentionCategory; label: string; onlyRead: boolean }[] = [
  { key: 'mail_papierkorb', label: 'Mail-Papierkorb', onlyRead: false },
  { key: 'mail_spam', label: 'Mail-Spam', onlyRead: false },
  { key: 'ki_nutzung', label: 'KI-Nutzungsprotokoll', onlyRead: false },
  { key: 'benachrichtigungen', label: 'Benachrichtigungen', onlyRead: true },
];

const on = (v: boolean | number | null | undefined) => v === true || v === 1;

/** "aus", or "älter als 90 Tage" with ", nur gelesene" / ", auch ungelesene" where the category knows reading. */
export function ruleText(rule: RetentionRule | undefined): string {
  if (!rule || !on(rule.aktiv)) return 'aus';
  const knowsRead = kRetentionCategories.find((c) => c.key === rule.kategorie)?.onlyRead ?? false;
  const days = rule.tage === 1 ? '1 Tag' : `${rule.tage} Tage`;
  return `älter als ${days}${knowsRead ? (on(rule.nur_gelesene) ? ', nur gelesene' : ', auch ungelesene') : ''}`;
}

/** A rule's days as typed: a whole number of at least 1, else null. */
export function parseDays(text: string): number | null {
  if (!/^\s*\d+\s*$/.test(text)) return null;
  const n = Number(text);
  return n >= 1 && n <= 36500 ? n : null;
}
