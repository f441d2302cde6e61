// Rules of the company and area settings that need no screen: legal forms, the
// mandatory data for invoices, the trade-tax rate input, role keys, display names and
// the rights summary of a role.

import moduleTable from '../../../../common/cases/modules.json';
import { ibanProblem } from '../../shared/iban';
import { vatIdBlockingError } from '../../shared/vatId';

export interface LegalForm {
  key: string;
  label: string;
  register: boolean;
}

export const kLegalForms: readonly LegalForm[] = [
  { key: 'sole_proprietor', label: 'Einzelunternehmen', register: false },
  { key: 'freelancer', label: 'Freiberufler (§18 EStG)', register: false },
  { key: 'registered_trader', label: 'Eingetragener Kaufmann (e. K.)', register: true },
  { key: 'gbr', label: 'GbR', register: false },
  { key: 'egbr', label: 'Eingetragene GbR (eGbR)', register: true },
  { key: 'ohg', label: 'OHG', register: true },
  { key: 'kg', label: 'KG', register: true },
  { key: 'ug', label: 'UG (haftungsbeschränkt)', register: true },
  { key: 'gmbh', label: 'GmbH', register: true },
  { key: 'gmbh_co_kg', label: 'GmbH & Co. KG', register: true },
  { key: 'ag', label: 'AG', register: true },
  { key: 'other', label: 'Andere', register: false },
];

/** Corporations print their registered seat beside court and number. */
export const needsSeat = (legalForm: string | null | undefined) => legalForm === 'gmbh' || legalForm === 'ug' || legalForm === 'ag';

// Longest first, so that "GmbH & Co. KG" is not taken for a KG alone.
const kSuffixes: readonly [string, string][] = [
  ['gmbh & co. kg', 'gmbh_co_kg'],
  ['gmbh & co kg', 'gmbh_co_kg'],
  ['ug (haftungsbeschränkt)', 'ug'],
  ['ug (haftungsbeschraenkt)', 'ug'],
  ['ug', 'ug'],
  ['gmbh', 'gmbh'],
  ['ag', 'ag'],
  ['kg', 'kg'],
  ['ohg', 'ohg'],
  ['gbr', 'gbr'],
  ['e.k.', 'registered_trader'],
  ['e. k.', 'registered_trader'],
  ['e.kfm.', 'registered_trader'],
];

/** The legal form a company name's suffix suggests ("Nordlicht GmbH" → "gmbh"), else "". */
export function legalFormFromName(name: string): string {
  const text = name.toLowerCase().trimEnd();
  for (const [suffix, form] of kSuffixes) {
    if (!text.endsWith(suffix)) continue;
    const before = text.slice(0, text.length - suffix.length);
    if (before !== '' && !/\s$/.test(before)) continue;  // a whole word: "Flag" has no AG
    return form;
  }
  return '';
}

/** What is wrong with the bank account and VAT id of a letterhead, by field. */
export function identityProblems(block: { iban?: unknown; vat_id?: unknown }): { iban: string | null; vat_id: string | null } {
  const text = (v: unknown) => (typeof v === 'string' ? v.trim() : '');
  return {
    iban: text(block.iban) ? ibanProblem(text(block.iban)) : null,
    vat_id: text(block.vat_id) ? vatIdBlockingError(text(block.vat_id)) : null,
  };
}

export function needsRegister(legalForm: string | null | undefined): boolean {
  return kLegalForms.find((f) => f.key === legalForm)?.register ?? false;
}

/** The sender block of a company (`unternehmen.company`). */
export interface CompanyBlock {
  name?: string;
  email?: string;
  street?: string;
  zip?: string;
  city?: string;
  phone?: string;
  website?: string;
  tax_number?: string;
  vat_id?: string;
  register_court?: string;
  register_number?: string;
  representatives?: string;
  bank?: string;
  iban?: string;
  bic?: string;
  /** Registered seat (Sitz der Gesellschaft) of a GmbH, UG or AG. */
  seat?: string;
  logo?: string;
  [key: string]: unknown;
}

const filled = (v: unknown) => typeof v === 'string' && v.trim() !== '';

/** What is missing before invoices can be finalised, in the order of the warning. */
export function missingMandatory(legalForm: string | null | undefined, block: CompanyBlock): string[] {
  const out: string[] = [];
  if (!filled(block.name)) out.push('Firmenname');
  if (!filled(block.street)) out.push('Straße');
  if (!filled(block.city)) out.push('Ort');
  if (!filled(block.tax_number) && !filled(block.vat_id)) out.push('Steuernummer oder USt-IdNr.');
  if (needsRegister(legalForm)) {
    if (!filled(block.register_number)) out.push('Handelsregisternummer');
    if (!filled(block.representatives)) out.push('Geschäftsführer');
  }
  if (needsSeat(legalForm) && !filled(block.seat)) out.push('Sitz der Gesellschaft');
  return out;
}

/** "420" or "420,5" → a number; empty or not a number → null. */
export function parseHebesatz(text: string): number | null {
  const t = text.trim().replace(',', '.');
  if (!t || !/^\d+(\.\d+)?$/.test(t)) return null;
  return Number(t);
}

/** The municipal multiplier lies between 200 % and 1000 % (§ 16 Abs. 4 GewStG); null when fine or empty. */
export function hebesatzProblem(text: string): string | null {
  if (!text.trim()) return null;
  const value = parseHebesatz(text);
  if (value === null) return 'Bitte den Hebesatz als Zahl in Prozent eintragen, z. B. 420.';
  if (value < 200 || value > 1000) return 'Der Hebesatz liegt zwischen 200 % und 1000 % (§ 16 Abs. 4 GewStG).';
  return null;
}

/** Key of an own role: umlauts dropped (not decomposed), runs of others as "_". */
export function roleKey(name: string): string {
  const key = name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '_')
    .replace(/^_+|_+$/g, '')
    .slice(0, 40)
    .replace(/_+$/g, '');
  return key || 'rolle';
}

/** A person's name: the area name, else the profile name, else the e-mail, else "Unbekannt". */
export function displayName(p: { anzeigename?: string | null; full_name?: string | null; email?: string | null }): string {
  for (const v of [p.anzeigename, p.full_name, p.email]) if (v && v.trim()) return v.trim();
  return 'Unbekannt';
}

/** The rights modules in the role editor's order: the one table the server compiles in too. */
export const kModules: readonly { key: string; label: string }[] = moduleTable.modules;

export const kActions: readonly { key: string; label: string }[] = [
  { key: 'view', label: 'sehen' },
  { key: 'create', label: 'anlegen' },
  { key: 'edit', label: 'ändern' },
  { key: 'delete', label: 'löschen' },
  { key: 'finalize', label: 'festschreiben' },
];

export type Permissions = Record<string, string[]>;

/** "Vollzugriff", the module labels, or "keine Rechte". */
export function rightsSummary(permissions: Permissions | null | undefined): string {
  if (!permissions) return 'keine Rechte';
  if ('*' in permissions) return 'Vollzugriff';
  const labels = kModules.filter((m) => (permissions[m.key]?.length ?? 0) > 0).map((m) => m.label);
  const others = Object.keys(permissions).filter((k) => !kModules.some((m) => m.key === k) && (permissions[k]?.length ?? 0) > 0);
  const all = [...labels, ...others];
  return all.length ? all.join(', ') : 'keine Rechte';
}

/** For the grid: "*" lists become all five actions; modules without ticks are dropped on saving. */
export function expandForGrid(permissions: Permissions | null | undefined): Permissions {
  const out: Permissions = {};
  if (!permissions) return out;
  const all = kActions.map((a) => a.key);
  const full = '*' in permissions;
  for (const m of kModules) {
    const list = full ? ['*'] : (permissions[m.key] ?? []);
    out[m.key] = list.includes('*') ? [...all] : list.filter((a) => all.includes(a));
  }
  return out;
}

export function cleanForSave(grid: Permissions): Permissions {
  const out: Permissions = {};
  for (const [m, list] of Object.entries(grid)) if (list.length) out[m] = [...list];
  return out;
}
