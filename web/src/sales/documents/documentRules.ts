// Pure rules of the document views: kinds and their labels, tax categories, status
// badges, the list's search (number, recipient, date, three amount spellings), keys of
// own kinds and fields, and the monthly sum of the subscriptions. No totals: those
// come from the server.
import { formatDate, type CivilDate } from '../../shared/dates';
import { formatEur, type Cents } from '../../shared/money';
import type { BadgeTone } from '../../shared/ui/Badge';

export type EffectiveStatus = 'draft' | 'open' | 'partial' | 'paid' | 'overdue' | 'cancelled' | 'cancellation';

export interface Recipient {
  company?: string | null;
  name?: string | null;
  email?: string | null;
  vat_id?: string | null;
  address?: { street?: string; zip?: string; city?: string; country?: string } | null;
}

export interface TaxGroupRow {
  tax_category: string;
  rate: number;
  net: number;
  tax: number;
  note: string | null;
}

export interface DocumentRow {
  id: string;
  workspace_id: string;
  doc_type: string;
  status: 'draft' | 'finalized';
  effective_status: EffectiveStatus;
  number: string | null;
  contact_id: string | null;
  company_id: string | null;
  recipient: Recipient | null;
  issue_date: string | null;
  delivery_date: string | null;
  due_date: string | null;
  due_on: string | null;
  intro: string | null;
  outro: string | null;
  payment_terms: string | null;
  custom_fields: Record<string, unknown> | null;
  total_net_cents: number;
  total_tax_cents: number;
  total_gross_cents: number;
  tax_groups: TaxGroupRow[] | null;
  legal_notes: string[] | null;
  paid_cents: number;
  open_cents: number;
  /** Paid beyond what is owed; on a cancelled document everything paid (to pay back). */
  overpaid_cents: number;
  /** The document a cancellation cancels. */
  cancels_id: string | null;
  /** Who made the document (drafts are discarded by them or by those who may finalise). */
  user_id: string | null;
  /** A draft's current recipient (company, else contact name) for the lists. */
  draft_recipient: string | null;
  finalized_at: string | null;
  hash: string | null;
  is_cancelled: boolean | number;
  cancelled_by_number: string | null;
  created_at: string;
}

export interface ItemRow {
  id: string;
  document_id: string;
  position: number;
  description: string;
  quantity: number;
  unit: string;
  unit_price_net_cents: number;
  discount_percent: number;
  tax_category: string;
  line_net_cents: number;
}

export interface KindRow {
  id: string;
  workspace_id: string;
  key: string;
  label: string;
  plural: string | null;
  number_pattern: string;
  sort: number;
  active: boolean;
}

export interface FieldRow {
  id: string;
  workspace_id: string;
  doc_type: string;
  key: string;
  label: string;
  field_type: 'text' | 'multiline' | 'number' | 'date' | 'select';
  options: string[] | null;
  required: boolean;
  sort: number;
  active: boolean;
}

export const kBuiltInKinds = [
  { key: 'invoice', label: 'Rechnung', plural: 'Rechnungen' },
  { key: 'quote', label: 'Angebot', plural: 'Angebote' },
  { key: 'order_confirmation', label: 'Auftragsbestätigung', plural: 'Auftragsbestätigungen' },
  { key: 'delivery_note', label: 'Lieferschein', plural: 'Lieferscheine' },
  { key: 'credit_note', label: 'Gutschrift', plural: 'Gutschriften' },
  { key: 'cancellation', label: 'Storno', plural: 'Stornos' },
] as const;

export function kindLabel(key: string, own: readonly KindRow[] = []): string {
  const row = own.find((k) => k.key === key);
  if (row?.label) return row.label;
  return kBuiltInKinds.find((k) => k.key === key)?.label ?? key;
}

export function kindPlural(key: string, own: readonly KindRow[] = []): string {
  const row = own.find((k) => k.key === key);
  if (row) return row.plural || row.label || key;
  return kBuiltInKinds.find((k) => k.key === key)?.plural ?? kindLabel(key, own);
}

/**
 * The kind switch: the built-in kinds, the active own kinds, and last the cancellations,
 * which arise only from cancelling but are looked up like any document.
 */
export function kindTabs(own: readonly KindRow[]): string[] {
  const builtIn = ['invoice', 'quote', 'order_confirmation', 'delivery_note', 'credit_note'];
  return [...builtIn, ...own.filter((k) => k.active && !builtIn.includes(k.key) && k.key !== 'cancellation').map((k) => k.key), 'cancellation'];
}

/** Invoices, credit notes and cancellations are tax documents: they owe the invoice's mandatory data. */
export const taxDocument = (kind: string) => kind === 'invoice' || kind === 'credit_note' || kind === 'cancellation';

export const isKindKey = (v: unknown): v is string => typeof v === 'string' && /^[a-z][a-z0-9_]*$/.test(v);

export const kTaxCategories = [
  { key: 'standard', editor: 'Regelsteuersatz', table: 'Regelsteuersatz' },
  { key: 'reduced', editor: 'Ermäßigt', table: 'Ermäßigt' },
  { key: 'zero', editor: 'Steuerfreie Ausfuhr', table: 'Steuerfreie Ausfuhr' },
  { key: 'exempt', editor: 'Steuerfrei (§4 UStG)', table: 'Steuerfrei (§4)' },
  { key: 'reverse_charge', editor: 'Reverse Charge (§13b)', table: 'Reverse Charge (§13b)' },
  { key: 'intra_community', editor: 'Innergemeinschaftlich', table: 'Innergemeinschaftlich' },
  { key: 'small_business', editor: 'Kleinunternehmer (§19)', table: 'Kleinunternehmer (§19)' },
] as const;

export function offeredCategories(smallBusiness: boolean): string[] {
  return smallBusiness
    ? ['small_business', 'reverse_charge', 'intra_community', 'exempt']
    : ['standard', 'reduced', 'zero', 'exempt', 'reverse_charge', 'intra_community'];
}

export const categoryLabel = (key: string) => kTaxCategories.find((c) => c.key === key)?.editor ?? key;
export const categoryTableLabel = (key: string) => kTaxCategories.find((c) => c.key === key)?.table ?? key;

/** The label of a tax group row: category, and the rate when above 0. */
export function taxGroupLabel(g: TaxGroupRow): string {
  const rate = Number(g.rate);
  return rate > 0 ? `${categoryLabel(g.tax_category)} ${String(rate).replace('.', ',')} %` : categoryLabel(g.tax_category);
}

export const kStatusBadge: Record<EffectiveStatus, { label: string; tone: BadgeTone }> = {
  draft: { label: 'Entwurf', tone: 'neutral' },
  open: { label: 'Offen', tone: 'accent' },
  partial: { label: 'Teilzahlung', tone: 'warning' },
  paid: { label: 'Bezahlt', tone: 'success' },
  overdue: { label: 'Überfällig', tone: 'danger' },
  cancelled: { label: 'Storniert', tone: 'neutral' },
  cancellation: { label: 'Storno', tone: 'neutral' },
};

export function recipientName(r: Recipient | null | undefined): string {
  return r?.company || r?.name || 'Kein Empfänger';
}

/** The list's recipient: the frozen one, or for a draft its current contact or firm. */
export function listRecipient(d: Pick<DocumentRow, 'recipient' | 'draft_recipient'>): string {
  return d.recipient?.company || d.recipient?.name || d.draft_recipient || 'Kein Empfänger';
}

export type ListFilter = 'alle' | 'offen' | 'ueberfaellig' | 'bezahlt' | 'entwuerfe';
export const kFilters: { key: ListFilter; label: string }[] = [
  { key: 'alle', label: 'Alle' },
  { key: 'offen', label: 'Offen' },
  { key: 'ueberfaellig', label: 'Überfällig' },
  { key: 'bezahlt', label: 'Bezahlt' },
  { key: 'entwuerfe', label: 'Entwürfe' },
];
export const isListFilter = (v: unknown): v is ListFilter => kFilters.some((f) => f.key === v);

export function passesFilter(d: Pick<DocumentRow, 'effective_status'>, f: ListFilter): boolean {
  switch (f) {
    case 'offen':
      return d.effective_status === 'open' || d.effective_status === 'partial';
    case 'ueberfaellig':
      return d.effective_status === 'overdue';
    case 'bezahlt':
      return d.effective_status === 'paid';
    case 'entwuerfe':
      return d.effective_status === 'draft';
    default:
      return true;
  }
}

/** The gross amount as typed by people: 1.234,56 — 1234,56 — 1234.56. */
export function amountSpellings(value: number): string[] {
  const withPoints = formatEur(value as Cents).replace(/\s?€$/, '');
  const plain = withPoints.replace(/\./g, '');
  return [withPoints, plain, plain.replace(',', '.')];
}

export function matchesSearch(d: DocumentRow, displayName: string, search: string): boolean {
  const q = search.trim().toLowerCase();
  if (!q) return true;
  const texts = [d.number ?? '', displayName, d.issue_date ? formatDate(d.issue_date as CivilDate) : '', ...amountSpellings(d.total_gross_cents)];
  return texts.some((t) => t.toLowerCase().includes(q));
}

/** The key of a new kind or field derived from its name. */
export function deriveKey(name: string): string {
  let key = name
    .toLowerCase()
    .replace(/ä/g, 'ae')
    .replace(/ö/g, 'oe')
    .replace(/ü/g, 'ue')
    .replace(/ß/g, 'ss')
    .replace(/[^a-z0-9]+/g, '_')
    .replace(/^_+|_+$/g, '');
  if (/^[0-9]/.test(key)) key = 'x' + key;
  return key.slice(0, 39);
}

export const proposedPattern = (key: string) => `${key.replace(/[^a-z]/g, '').slice(0, 2).toUpperCase()}-{YYYY}-{NNNN}`;
export const hasCounter = (pattern: string) => /\{N{3,5}\}/.test(pattern);

export interface TemplateLine {
  description: string;
  quantity: number;
  unit: string;
  unit_price_net_cents: number;
  tax_category: string;
}

export function templateNet(lines: readonly TemplateLine[]): number {
  return lines.reduce((sum, l) => sum + Math.round(Number(l.quantity) * Number(l.unit_price_net_cents)), 0);
}

/** Σ over active subscriptions of template net ÷ interval months, each rounded. */
export function monthlyNet(subs: readonly { active: boolean; template: TemplateLine[]; interval_months: number }[]): number {
  return subs
    .filter((s) => s.active)
    .reduce((sum, s) => sum + Math.round(templateNet(s.template) / Math.max(1, s.interval_months)), 0);
}

/** "nächste: RE-26-1042 (= Beleg Nr. 42)" for a range. */
export function formatNumber(pattern: string, year: number, running: number): string {
  return pattern
    .replace(/\{YYYY\}/g, String(year))
    .replace(/\{YY\}/g, String(year % 100).padStart(2, '0'))
    .replace(/\{N{3,5}\}/g, (m) => String(running).padStart(m.length - 2, '0'));
}

/** Quantity input: comma or point; empty, not a number or not above 0 is refused (null). */
export function parseQuantity(text: string): number | null {
  const t = text.trim().replace(',', '.');
  if (!t || !/^-?\d+(\.\d+)?$/.test(t)) return null;
  const v = Number(t);
  return v > 0 ? v : null;
}

export function clampDiscount(text: string): number | null {
  const v = Number(text.trim().replace(',', '.'));
  if (!Number.isFinite(v) || text.trim() === '') return null;
  return Math.min(100, Math.max(0, v));
}
