// The rules of the expense views: labels, the tax categories the form offers, the
// plausibility of net, tax and gross (the same rule confirm_expense applies; both are
// tested on common/cases/expense_plausibility.json), the list search, due texts, the
// recurring sums and notice dates, and the prefill from a read receipt. Pure functions.
import { addDays, daysBetween, type CivilDate } from '@/shared/dates';
import { formatEdit, formatEur, type Cents } from '@/shared/money';

export type ExpenseStatus = 'draft' | 'review' | 'confirmed' | 'exported';

export interface ExpenseRow {
  id: string;
  workspace_id: string;
  supplier: string | null;
  supplier_id: string | null;
  supplier_vat_id: string | null;
  supplier_country: string | null;
  invoice_number: string | null;
  description: string | null;
  expense_date: string;
  paid_on: string | null;
  faellig_am: string | null;
  gross_cents: number;
  tax_cents: number;
  net_cents: number;
  tax_category: string;
  steuersatz: number | null;
  account_id: string | null;
  file_id: string | null;
  deductible_percent: number;
  is_private: boolean;
  ist_werbekosten: boolean;
  notes: string | null;
  status: ExpenseStatus;
  ai_extraction: unknown;
  ai_confidence: number | null;
  confirmed_at: string | null;
  reverses_id: string | null;
  hash: string | null;
}

export interface OpenItemRow {
  id: string;
  supplier: string | null;
  description: string | null;
  invoice_number: string | null;
  gross_cents: number;
  faellig_am: string;
  faelligkeit: string;
  tage_bis: number;
}

export interface AccountRow {
  id: string;
  code: string;
  name: string;
  kind: string;
  tax_category: string | null;
  euer_line: string | null;
  ustva_key: string | null;
  active: boolean;
}

export interface RecurringRow {
  id: string;
  supplier: string | null;
  description: string | null;
  gross_cents: number;
  tax_category: string;
  account_id: string | null;
  interval_months: number;
  next_due: string;
  contract_end: string | null;
  notice_days: number | null;
  active: boolean;
}

export const kStatusLabels: Record<ExpenseStatus, { label: string; tone: 'neutral' | 'accent' | 'success' }> = {
  draft: { label: 'Entwurf', tone: 'neutral' },
  review: { label: 'Zu prüfen', tone: 'accent' },
  confirmed: { label: 'Bestätigt', tone: 'success' },
  exported: { label: 'Exportiert', tone: 'neutral' },
};

export const isConfirmed = (e: Pick<ExpenseRow, 'status'>) => e.status === 'confirmed' || e.status === 'exported';

export const kKindLabels: Record<string, string> = {
  expense: 'Ausgabe',
  income: 'Einnahme',
  asset: 'Vermögen',
  liability: 'Verbindlichkeit',
  equity: 'Eigenkapital',
};
export const kindLabel = (kind: string) => kKindLabels[kind] ?? kind;

const kCategoryLabels: Record<string, string> = {
  standard: 'Regelsteuersatz',
  reduced: 'Ermäßigt',
  zero: 'Steuerfrei (0 %)',
  exempt: 'Steuerfrei (§4)',
  reverse_charge: 'Reverse Charge (§13b)',
  intra_community_acquisition: 'Innergemeinschaftlicher Erwerb (§1a)',
  small_business: 'Kleinunternehmer (§19)',
};

/** The rate this view derives from a category, in percent. */
export function categoryRate(category: string): number {
  return category === 'standard' ? 19 : category === 'reduced' ? 7 : 0;
}

export interface DatedRate {
  category: string;
  rate: number | string;
  valid_from: string;
  valid_to: string | null;
}

/** The company's rate of a category on a day (a receipt of late 2020: 16 %), else the category's own rate. */
export function rateOn(rates: readonly DatedRate[], category: string, day: string): number {
  const hits = rates.filter((r) => r.category === category && r.valid_from <= day && (!r.valid_to || r.valid_to >= day));
  hits.sort((a, b) => (a.valid_from < b.valid_from ? 1 : -1));
  return hits.length ? Number(hits[0]!.rate) : categoryRate(category);
}

/** The categories the form offers; purchases from another member state are acquisitions (§ 1a). */
export function categoryOptions(smallBusiness: boolean): { value: string; label: string }[] {
  const keys = smallBusiness
    ? ['small_business', 'exempt', 'reverse_charge']
    : ['standard', 'reduced', 'zero', 'exempt', 'reverse_charge', 'intra_community_acquisition'];
  return keys.map((k) => {
    const rate = categoryRate(k);
    return { value: k, label: kCategoryLabels[k]! + (rate > 0 ? ` (${rate} %)` : '') };
  });
}

/** The buyer owes the tax on these purchases: the form asks for the German rate and the supplier's VAT id. */
export const ownsTaxOnPurchase = (category: string) => category === 'reverse_charge' || category === 'intra_community_acquisition';

function divideRounded(a: number, b: number): number {
  const magnitude = Math.floor((2 * Math.abs(a) + b) / (2 * b));
  return a < 0 ? -magnitude : magnitude;
}

/** The tax inside a gross amount at a rate (percent), rounded half away from zero. */
export function taxInGross(gross: number, ratePercent: number): number {
  const h = Math.round(ratePercent * 100);
  return divideRounded(gross * h, 10000 + h);
}

/** The problems of net, tax and gross at a rate, each a German sentence; empty when they fit. */
export function plausibilityProblems(net: number, tax: number, gross: number, ratePercent: number): string[] {
  const eur = (c: number) => formatEur(c as Cents);
  const problems: string[] = [];
  if (net + tax !== gross) {
    problems.push(
      `Netto + Steuer ergibt ${eur(net + tax)}, der Bruttobetrag lautet aber ${eur(gross)} — eine Abweichung von ${eur(Math.abs(net + tax - gross))}. Eine der drei Zahlen stimmt nicht.`,
    );
  }
  const expected = taxInGross(gross, ratePercent);
  if (gross !== 0 && Math.abs(expected - tax) > 2) {
    const rate = String(ratePercent).replace('.', ',');
    problems.push(
      `Bei ${rate} % Umsatzsteuer müssten in ${eur(gross)} brutto etwa ${eur(expected)} Steuer stecken — eingetragen sind ${eur(tax)}. Prüfe den Steuersatz und den Betrag auf dem Beleg.`,
    );
  }
  return problems;
}

/** The list search: supplier, description, invoice number and three spellings of the gross amount. */
export function matchesExpenseSearch(e: Pick<ExpenseRow, 'supplier' | 'description' | 'invoice_number' | 'gross_cents'>, text: string): boolean {
  const needle = text.trim().toLowerCase();
  if (!needle) return true;
  const grouped = formatEur(e.gross_cents as Cents).replace(/\s*€$/, '');
  const plain = formatEdit(e.gross_cents as Cents);
  const hay = [e.supplier, e.description, e.invoice_number, grouped, plain, plain.replace(',', '.')];
  return hay.some((h) => (h ?? '').toLowerCase().includes(needle));
}

/** The due text of an open item from its days until due. */
export function dueText(days: number): string {
  if (days === 0) return 'heute fällig';
  if (days === 1) return 'morgen fällig';
  if (days === -1) return 'seit gestern überfällig';
  if (days < -1) return `${-days} Tage überfällig`;
  return `in ${days} Tagen fällig`;
}

/** What the active contracts cost a month: Σ round(gross / max(interval, 1)). */
export function monthlySum(rows: readonly Pick<RecurringRow, 'gross_cents' | 'interval_months' | 'active'>[]): number {
  return rows.filter((r) => r.active).reduce((s, r) => s + Math.round(r.gross_cents / Math.max(r.interval_months || 1, 1)), 0);
}

/** The last day to give notice: contract end minus the notice days, when both are set. */
export function noticeDate(r: Pick<RecurringRow, 'contract_end' | 'notice_days'>): CivilDate | null {
  if (!r.contract_end || r.notice_days === null || r.notice_days === undefined) return null;
  return addDays(r.contract_end as CivilDate, -r.notice_days);
}

/** Red when the notice date lies between today and today + 60 days, both included. */
export function noticeIsNear(notice: CivilDate, today: CivilDate): boolean {
  const days = daysBetween(today, notice);
  return days >= 0 && days <= 60;
}

/** "Betrag brutto" of the recurring editor: dots dropped, comma as decimal point, rounded to cents, invalid as 0. */
export function parseRecurringAmount(text: string): number {
  const t = text.replace(/\s/g, '').replace(/\./g, '').replace(',', '.');
  if (!/^-?\d*(\.\d*)?$/.test(t) || !/\d/.test(t)) return 0;
  return Math.round(Number(t) * 100);
}

/** An interval typed as 0 or left empty is stored as 1. */
export const normalizeInterval = (n: number) => (Number.isFinite(n) && n >= 1 ? Math.floor(n) : 1);

export interface Extraction {
  lieferant?: string | null;
  rechnungsnummer?: string | null;
  datum?: string | null;
  faellig_am?: string | null;
  brutto_cents?: number | null;
  steuer_cents?: number | null;
  steuersatz?: number | null;
  kategorie?: string | null;
  konfidenz?: number | null;
}

/** The category of a read receipt: the reader's own (intra_community, code K, is an acquisition; AE is §13b, both at 19 %), else by rate. */
export function prefillCategory(readerCategory: string | null | undefined, rate: number | null | undefined): { tax_category: string; steuersatz: number | null } {
  if (readerCategory === 'intra_community' || readerCategory === 'intra_community_acquisition' || readerCategory === 'K') return { tax_category: 'intra_community_acquisition', steuersatz: 19 };
  if (readerCategory === 'reverse_charge' || readerCategory === 'AE') return { tax_category: 'reverse_charge', steuersatz: 19 };
  if (readerCategory) return { tax_category: readerCategory, steuersatz: null };
  if (rate === 7) return { tax_category: 'reduced', steuersatz: null };
  if (rate === 0) return { tax_category: 'exempt', steuersatz: null };
  return { tax_category: 'standard', steuersatz: null };
}

/** The first expense account whose name contains the suggestion or is contained in it. */
export function suggestedAccount(accounts: readonly AccountRow[], suggestion: string | null | undefined): AccountRow | null {
  const s = (suggestion ?? '').trim().toLowerCase();
  if (!s) return null;
  return accounts.find((a) => a.kind === 'expense' && (a.name.toLowerCase().includes(s) || s.includes(a.name.toLowerCase()))) ?? null;
}

/** Entertainment is recognised by its account's name; its share limits the expense, not the input tax. */
export const isEntertainment = (accountName: string | null | undefined) => (accountName ?? '').toLowerCase().includes('bewirtung');
