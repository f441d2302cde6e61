// The address book's rules over plain rows: names, initials, address lines, duplicate
// e-mails, German sort orders, search, the birthday line and the links of a detail.
// Pure functions; the components only show what these answer.
import { daysBetween, formatDateLong, parseCivilDate, type CivilDate } from '@/shared/dates';

export interface Address {
  street?: string;
  zip?: string;
  city?: string;
  country?: string;
}

export interface ContactRow {
  id: string;
  workspace_id: string;
  first_name: string | null;
  last_name: string | null;
  email: string | null;
  phone: string | null;
  mobile: string | null;
  position: string | null;
  company_id: string | null;
  address: Address | null;
  notes: string | null;
  custom: { logo?: string } | null;
  geburtstag: string | null;
  source: string | null;
  tags: string[] | null;
  created_at: string;
  companies?: { name: string } | null;
}

/** A firm in the address book (`companies`); the own company is `CompanyRow` in core. */
export interface AddressCompanyRow {
  id: string;
  workspace_id: string;
  name: string;
  legal_name: string | null;
  vat_id: string | null;
  tax_number: string | null;
  /** "Leitweg-ID / Käuferreferenz" for e-invoices to public buyers. */
  leitweg_id?: string | null;
  website: string | null;
  address: Address | null;
  notes: string | null;
  tags: string[] | null;
  created_at: string;
  contact_count: number;
}

const clean = (v: string | null | undefined) => (v ?? '').trim();

/**
 * A single free-text name as first and last name: one word is the first name; with
 * more words the last word is the last name and the rest the first name.
 */
export function splitName(text: string): { first_name: string; last_name: string } {
  const words = text.trim().split(/\s+/).filter(Boolean);
  if (words.length <= 1) return { first_name: words[0] ?? '', last_name: '' };
  return { first_name: words.slice(0, -1).join(' '), last_name: words[words.length - 1]! };
}

type Named = Pick<ContactRow, 'first_name' | 'last_name' | 'email'>;

function fullName(c: Named): string {
  return [clean(c.first_name), clean(c.last_name)].filter(Boolean).join(' ');
}

/** Card name: first and last name, else the e-mail, else "Ohne Namen". */
export function cardName(c: Named): string {
  return fullName(c) || clean(c.email) || 'Ohne Namen';
}

/** Detail title: as the card, with "(ohne Namen)". */
export function detailTitle(c: Named): string {
  return fullName(c) || clean(c.email) || '(ohne Namen)';
}

/** The first letters of the first two words, upper case. */
export function initials(name: string): string {
  return name
    .trim()
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((w) => Array.from(w)[0]!.toLocaleUpperCase('de'))
    .join('');
}

/** "Hafenstraße 1, 28195 Bremen, Deutschland": empty parts dropped. */
export function addressLine(a: Address | null | undefined): string {
  if (!a) return '';
  const place = [clean(a.street), clean(a.zip), clean(a.city)].filter(Boolean).join(' ');
  return [place, clean(a.country)].filter(Boolean).join(', ');
}

/** The address as stored: keys whose value is empty after trimming are removed. */
export function cleanAddress(a: Address): Address {
  const out: Address = {};
  for (const key of ['street', 'zip', 'city', 'country'] as const) {
    const v = clean(a[key]);
    if (v) out[key] = v;
  }
  return out;
}

/** Trimmed text, or null when nothing is left. */
export function emptyToNull(v: string | null | undefined): string | null {
  const t = clean(v);
  return t === '' ? null : t;
}

export function normalizeEmail(v: string | null | undefined): string {
  return clean(v).toLowerCase();
}

/** The normalised addresses that occur on more than one contact. */
export function duplicateEmails(contacts: readonly Pick<ContactRow, 'email'>[]): Set<string> {
  const seen = new Set<string>();
  const twice = new Set<string>();
  for (const c of contacts) {
    const e = normalizeEmail(c.email);
    if (!e) continue;
    if (seen.has(e)) twice.add(e);
    seen.add(e);
  }
  return twice;
}

/** Another contact (different id) with the typed address, if any. */
export function duplicateOf<T extends Pick<ContactRow, 'id' | 'email'>>(
  email: string,
  ownId: string | null,
  contacts: readonly T[],
): T | null {
  const e = normalizeEmail(email);
  if (!e) return null;
  return contacts.find((c) => c.id !== ownId && normalizeEmail(c.email) === e) ?? null;
}

export type ContactSort = 'name' | 'company' | 'recent';
export const isContactSort = (v: unknown): v is ContactSort => v === 'name' || v === 'company' || v === 'recent';

const kGerman = new Intl.Collator('de', { sensitivity: 'variant', numeric: true });
const kLast = '\uffff';

/** The name key: last name, a blank and first name in lower case, else the e-mail. */
export function nameSortKey(c: Named): string {
  const name = [clean(c.last_name), clean(c.first_name)].filter(Boolean).join(' ').toLowerCase();
  return name || normalizeEmail(c.email) || kLast;
}

// Keys of U+FFFF stay last whatever the collation thinks of that character.
function compareKeys(a: string, b: string): number {
  if (a === kLast || b === kLast) return a === b ? 0 : a === kLast ? 1 : -1;
  return kGerman.compare(a, b);
}

export function sortContacts<T extends ContactRow>(contacts: readonly T[], order: ContactSort): T[] {
  const list = [...contacts];
  if (order === 'recent') return list.sort((a, b) => (a.created_at < b.created_at ? 1 : a.created_at > b.created_at ? -1 : 0));
  if (order === 'company') {
    return list.sort((a, b) => compareKeys(clean(a.companies?.name) || kLast, clean(b.companies?.name) || kLast));
  }
  return list.sort((a, b) => compareKeys(nameSortKey(a), nameSortKey(b)));
}

export function sortByName<T extends { name: string }>(rows: readonly T[]): T[] {
  return [...rows].sort((a, b) => kGerman.compare(a.name, b.name));
}

const contains = (hay: string | null | undefined, needle: string) => (hay ?? '').toLowerCase().includes(needle);

/** The persons list's filter: names, e-mail, phone, mobile and company name. */
export function contactMatches(c: ContactRow, query: string): boolean {
  const q = query.trim().toLowerCase();
  if (!q) return true;
  return [c.first_name, c.last_name, c.email, c.phone, c.mobile, c.companies?.name].some((f) => contains(f, q));
}

/** The count of the part switch leaves out the mobile number. */
export function contactCountMatches(c: ContactRow, query: string): boolean {
  const q = query.trim().toLowerCase();
  if (!q) return true;
  return [c.first_name, c.last_name, c.email, c.phone, c.companies?.name].some((f) => contains(f, q));
}

export function companyMatches(c: Pick<AddressCompanyRow, 'name' | 'legal_name' | 'vat_id' | 'website'>, query: string): boolean {
  const q = query.trim().toLowerCase();
  if (!q) return true;
  return [c.name, c.legal_name, c.vat_id, c.website].some((f) => contains(f, q));
}

/** Company suggestions: names containing the text, at most 8; none when the only one is the text itself. */
export function companySuggestions(names: readonly string[], typed: string): string[] {
  const q = typed.trim().toLowerCase();
  const hits = names.filter((n) => n.toLowerCase().includes(q)).slice(0, 8);
  if (hits.length === 1 && hits[0]!.toLowerCase() === q) return [];
  return hits;
}

/** Completed years on `today`; a 29 February birthday counts as reached on 1 March in other years. */
export function ageOn(birthday: CivilDate, today: CivilDate): number {
  const [by, bm, bd] = birthday.split('-').map(Number) as [number, number, number];
  const [ty, tm, td] = today.split('-').map(Number) as [number, number, number];
  let age = ty - by;
  const reached = tm > bm || (tm === bm && td >= bd);
  if (!reached) age -= 1;
  return age;
}

/** "3. Mai 1980 · 46 Jahre", with " · heute!" on the day itself. Null for no or a bad date. */
export function birthdayLine(value: string | null | undefined, today: CivilDate): string | null {
  const birthday = value ? parseCivilDate(value) : null;
  if (!birthday || daysBetween(birthday, today) < 0) return birthday ? formatDateLong(birthday) : null;
  const age = ageOn(birthday, today);
  const isToday = birthday.slice(5) === today.slice(5);
  return `${formatDateLong(birthday)} · ${age} Jahre${isToday ? ' · heute!' : ''}`;
}

/** A phone number as a link target: every blank removed. */
export function telHref(phone: string): string {
  return `tel:${phone.replace(/\s+/g, '')}`;
}

/** The website as an address to open: HTTPS added when it names no scheme. */
export function websiteHref(website: string): string {
  const w = website.trim();
  return /^[a-z][a-z0-9+.-]*:/i.test(w) ? w : `https://${w}`;
}

/** The website without its scheme, for cards. */
export function websiteLabel(website: string): string {
  return website.trim().replace(/^[a-z][a-z0-9+.-]*:\/\//i, '');
}

/** A public map search for an address line; the service's address ends where the query goes. */
export function mapHref(line: string, service: string): string {
  return `${service}${encodeURIComponent(line)}`;
}

/** "1 Kontakt", "3 Kontakte", "keine Kontakte". */
export function contactCountLabel(n: number): string {
  if (n <= 0) return 'keine Kontakte';
  return n === 1 ? '1 Kontakt' : `${n} Kontakte`;
}

/** The message of the question before a firm is deleted, from the impact counts. */
export function companyDeleteMessage(impact: { contacts: number; orders: number; threads: number }): string {
  const parts: string[] = [];
  if (impact.contacts > 0) parts.push(`${impact.contacts} ${impact.contacts === 1 ? 'Kontakt' : 'Kontakte'}`);
  if (impact.orders > 0) parts.push(`${impact.orders} ${impact.orders === 1 ? 'Auftrag' : 'Aufträge'}`);
  if (impact.threads > 0) parts.push(`${impact.threads} ${impact.threads === 1 ? 'Mail-Verlauf' : 'Mail-Verläufe'}`);
  const first = parts.length ? `Die Firma wird von ${joinGerman(parts)} gelöst (die bleiben erhalten). ` : '';
  return `${first}Aufträge und Rechnungen behalten ihre eingefrorenen Firmendaten. Wiederherstellbar.`;
}

function joinGerman(parts: string[]): string {
  if (parts.length <= 1) return parts.join('');
  return `${parts.slice(0, -1).join(', ')} und ${parts[parts.length - 1]}`;
}

/** Files shown in the browser: images and PDF. Anything else is downloaded. */
export function isPreviewable(mime: string | null | undefined): boolean {
  const m = (mime ?? '').toLowerCase().split(';')[0]!.trim();
  if (m === 'application/pdf') return true;
  // An SVG image can carry script: it is downloaded like any other active file.
  return m.startsWith('image/') && m !== 'image/svg+xml';
}
