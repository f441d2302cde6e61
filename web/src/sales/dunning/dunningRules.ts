// The dunning view's pure rules: rows as the server sends them, the words for counts,
// the rate input with a decimal comma, the Verlauf's labels and a level card's changes.
// Every figure comes from the server; nothing here computes money.
import type { Cents } from '@/shared/money';
import { addDays, type CivilDate } from '@/shared/dates';

export type DunningTab = 'candidates' | 'verlauf' | 'levels';
export const isDunningTab = (v: unknown): v is DunningTab => v === 'candidates' || v === 'verlauf' || v === 'levels';

export interface Segment {
  von: CivilDate;
  bis: CivilDate;
  tage: number;
  betrag_cents: Cents;
  satz: string;
  zins_cents: Cents;
}

export interface Candidate {
  document_id: string;
  number: string;
  recipient: string;
  recipient_email: string;
  issue_date: CivilDate | null;
  due_date: CivilDate;
  days_overdue: number;
  next_level: number;
  level_name: string;
  open_cents: Cents;
  fee_cents: Cents;
  interest_cents: Cents;
  total_cents: Cents;
  zins_art: 'fest' | 'gesetzlich';
  zins_satz: string;
  zins_tage: number;
  segmente: Segment[];
  basiszins_fehlt: CivilDate[];
}

export interface Run {
  id: string;
  document_id: string;
  level: number;
  level_name: string;
  number: string | null;
  recipient_name: string | null;
  recipient_email: string | null;
  fee_cents: Cents;
  interest_cents: Cents;
  total_cents: Cents;
  due_by: CivilDate;
  subject: string;
  body: string;
  created_at: string;
  sent_at: string | null;
}

export interface Level {
  id: string;
  level: number;
  name: string;
  days_after_due: number;
  fee_cents: number;
  interest_percent: number | string;
  zins_art: 'fest' | 'gesetzlich';
  subject: string;
  body: string;
  active: boolean | number;
}

export interface BaseRate {
  valid_from: CivilDate;
  rate_percent: number | string;
  note: string | null;
}

export const kPlaceholders = '{{nummer}} {{datum}} {{betrag}} {{faellig}} {{gesamt}} {{gebuehr}} {{frist}}';

/** "1 Rechnung ist" / "3 Rechnungen sind". */
export function invoicesAre(n: number): string {
  return n === 1 ? '1 Rechnung ist' : `${n} Rechnungen sind`;
}

export function remindersWord(n: number): string {
  return n === 1 ? 'Mahnung' : 'Mahnungen';
}

/**
 * A yearly rate typed with comma or point and at most three decimals, as its decimal
 * text ("9,12" → "9.12"); null when it is none. An empty field is 0.
 */
export function parseRate(text: string): string | null {
  const t = text.trim().replace(',', '.');
  if (t === '') return '0';
  if (!/^-?\d{1,3}(\.\d{1,3})?$/.test(t)) return null;
  return String(Number(t));
}

/** A rate for display: decimal comma, no trailing zeros ("3.620" → "3,62"). */
export function showRate(value: number | string): string {
  const n = Number(value);
  if (!Number.isFinite(n)) return String(value);
  return String(Number(n.toFixed(3))).replace('.', ',');
}

/** The server's day as the candidate shows it: its due date plus the days overdue. */
export function serverDay(c: Candidate): CivilDate {
  return addDays(c.due_date, c.days_overdue);
}

/** The Verlauf's name of a run's level: its stored name, else "Stufe ⟨n⟩". */
export function runLevel(run: Run): string {
  return run.level_name?.trim() ? run.level_name : `Stufe ${run.level}`;
}

/** The run's invoice number, else the first eight characters of the document id. */
export function runNumber(run: Run): string {
  return run.number?.trim() ? run.number : run.document_id.slice(0, 8);
}

export type LevelDraft = Omit<Level, 'id' | 'interest_percent' | 'fee_cents'> & { fee: string; rate: string };

const kLevelFields = ['name', 'days_after_due', 'fee', 'rate', 'zins_art', 'subject', 'body', 'active'] as const;

/** Does the card differ from the stored level? */
export function levelChanged(draft: LevelDraft, stored: LevelDraft): boolean {
  return kLevelFields.some((k) => String(draft[k]) !== String(stored[k]));
}
