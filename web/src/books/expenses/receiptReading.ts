// What the server's receipt reader (beleg-lesen) answers and how it fills the expense
// form: which fields it fills, where each value came from ("Aus der E-Rechnung",
// "KI-Vorschlag", "Aus dem Belegtext"), the category and account it suggests. Pure.
import { formatDate, type CivilDate } from '@/shared/dates';
import { formatEdit, formatEur, type Cents } from '@/shared/money';
import { isEntertainment, prefillCategory, suggestedAccount, type AccountRow } from './expenseRules';

export type ReadingKind = 'erechnung' | 'ki' | 'ocr';

export interface ReadExtraction {
  lieferant?: string | null;
  rechnungsnummer?: string | null;
  datum?: string | null;
  rechnungsdatum?: string | null;
  brutto_cent?: number | null;
  steuer_cent?: number | null;
  steuersatz?: number | null;
  faellig_am?: string | null;
  kategorie_vorschlag?: string | null;
  konfidenz?: number | null;
  iban?: string | null;
  lieferant_ust_id?: string | null;
  lieferant_land?: string | null;
}

export interface ReadTaxGroup {
  steuersatzProzent: number | null;
  steuerkategorie: string | null;
  nettoCent: number;
  steuerCent: number;
  befreiungsgrund?: string | null;
}

export interface ReadLine {
  position: number;
  bezeichnung: string | null;
  menge: number | null;
  einheit: string | null;
  einzelpreisCent: number | null;
  einzelpreis?: string;
  zeilensummeCent: number | null;
  steuersatzProzent: number | null;
}

export interface ReceiptReading {
  art: ReadingKind;
  anhang: string | null;
  erechnung: { steuergruppen: ReadTaxGroup[]; positionen: ReadLine[]; waehrung?: string } | null;
  extraktion: ReadExtraction;
  steuerkategorie: string;
  auffaelligkeiten: string[];
  ki_hinweis?: { code: string; meldung: string; hinweis?: string } | null;
}

export const kSourceLabels: Record<ReadingKind, string> = {
  erechnung: 'Aus der E-Rechnung',
  ki: 'KI-Vorschlag',
  ocr: 'Aus dem Belegtext',
};

export interface Prefill {
  values: {
    supplier: string;
    invoice_number: string;
    expense_date: string;
    faellig_am: string;
    gross: string;
    tax: string;
    net: string;
    tax_category: string;
    steuersatz: number | null;
    supplier_vat_id: string;
    account_id: string;
    deductible_percent: number;
  };
  /** Field → "⟨Quelle⟩: ⟨Wert⟩" for the fields the reading filled. */
  sources: Partial<Record<'supplier' | 'invoice_number' | 'expense_date' | 'faellig_am' | 'gross' | 'tax', string>>;
  /** The AI's category suggestion, shown at the account field. */
  suggestion: string | null;
}

const text = (s: string | null | undefined) => (typeof s === 'string' ? s.trim() : '');
const isDay = (s: string | null | undefined): s is string => typeof s === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(s);

/** The form's start from a reading: invoice date from the invoice itself (input tax needs the invoice), due date only when not before it. */
export function prefillFromReading(reading: ReceiptReading, accounts: readonly AccountRow[], todayDay: string): Prefill {
  const x = reading.extraktion;
  const label = kSourceLabels[reading.art];
  const sources: Prefill['sources'] = {};
  const from = (field: keyof Prefill['sources'], value: string) => {
    if (value) sources[field] = `${label}: ${value}`;
    return value;
  };
  const invoiceDay = isDay(x.rechnungsdatum) ? x.rechnungsdatum : isDay(x.datum) ? x.datum : null;
  const date = invoiceDay ?? todayDay;
  if (invoiceDay) from('expense_date', formatDate(invoiceDay as CivilDate));
  const due = isDay(x.faellig_am) && x.faellig_am >= date ? x.faellig_am : '';
  if (due) from('faellig_am', formatDate(due as CivilDate));
  const gross = typeof x.brutto_cent === 'number' ? x.brutto_cent : 0;
  const tax = typeof x.steuer_cent === 'number' ? x.steuer_cent : 0;
  if (gross) from('gross', formatEur(gross as Cents));
  if (tax) from('tax', formatEur(tax as Cents));
  const category = prefillCategory(reading.art === 'erechnung' ? reading.steuerkategorie : null, x.steuersatz);
  const suggestion = reading.art === 'erechnung' ? null : text(x.kategorie_vorschlag) || null;
  const account = suggestedAccount(accounts, suggestion);
  return {
    values: {
      supplier: from('supplier', text(x.lieferant)),
      invoice_number: from('invoice_number', text(x.rechnungsnummer)),
      expense_date: date,
      faellig_am: due,
      gross: gross ? formatEdit(gross as Cents) : '',
      tax: tax ? formatEdit(tax as Cents) : '',
      net: gross ? formatEdit((gross - tax) as Cents) : '',
      tax_category: category.tax_category,
      steuersatz: category.steuersatz,
      supplier_vat_id: text(x.lieferant_ust_id),
      account_id: account?.id ?? '',
      deductible_percent: isEntertainment(account?.name) ? 70 : 100,
    },
    sources,
    suggestion,
  };
}

/** The confidence bar: percent and tone (success from 80, accent from 50, danger below). */
export function confidenceBar(konfidenz: number | null | undefined): { percent: number; tone: 'success' | 'accent' | 'danger' } {
  const k = typeof konfidenz === 'number' && Number.isFinite(konfidenz) ? Math.min(1, Math.max(0, konfidenz)) : 0;
  const percent = Math.round(k * 100);
  return { percent, tone: percent >= 80 ? 'success' : percent >= 50 ? 'accent' : 'danger' };
}

/** Distinct pairs of category and rate: more than one makes "Je Steuersatz eine Ausgabe" worth offering. */
export function rateGroupCount(reading: ReceiptReading | null | undefined): number {
  const groups = reading?.erechnung?.steuergruppen ?? [];
  return new Set(groups.map((g) => `${(g.steuerkategorie ?? '').toUpperCase()}|${g.steuersatzProzent ?? '?'}`)).size;
}
