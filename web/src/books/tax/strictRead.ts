// Tax answers are read strictly: a missing, empty or non-numeric figure is an error
// naming the field, never a silent 0 — an invented zero looks like a real month.
import { cents, type Cents } from '@/shared/money';

export function requireCents(row: unknown, name: string): Cents {
  const v = (row as Record<string, unknown> | null)?.[name];
  if (v === undefined || v === null || v === '') throw new Error(`Feld „${name}" fehlt. Eine 0 daraus zu machen wäre eine erfundene Zahl.`);
  const n = typeof v === 'number' ? v : typeof v === 'string' ? Number(v) : NaN;
  if (!Number.isFinite(n)) throw new Error(`Feld „${name}" ist keine Zahl: ${JSON.stringify(v)}`);
  return cents(n);
}

export interface TaxNote {
  kennzahlen: string[];
  grund: string;
  posten: number;
  netto_cents: Cents;
}

export interface UstvaAnswer {
  small_business: boolean;
  note: string | null;
  kennzahlen: Record<string, Cents>;
  umsatzsteuer: Cents;
  vorsteuer: Cents;
  zahllast: Cents;
  taxation: string;
  selbst_eintragen: TaxNote[];
  fehlt_noch: TaxNote[];
  hinweis: string;
  reverse_charge: { posten: number; netto_cents: Cents; steuer_cents: Cents; belastung_cents: Cents } | null;
}

function notes(raw: unknown, name: string): TaxNote[] {
  if (!Array.isArray(raw)) throw new Error(`Feld „${name}" ist keine Liste.`);
  return raw.map((n: Record<string, unknown>) => ({
    kennzahlen: Array.isArray(n.kennzahlen) ? n.kennzahlen.map(String) : [],
    grund: typeof n.grund === 'string' ? n.grund : '',
    posten: n.posten === undefined ? 0 : requireCents(n, 'posten'),
    netto_cents: n.netto_cents === undefined ? cents(0) : requireCents(n, 'netto_cents'),
  }));
}

export function readUstva(raw: unknown): UstvaAnswer {
  const row = Array.isArray(raw) ? raw[0] : raw;
  if (!row || typeof row !== 'object') throw new Error('report_ustva() hat keine Zeile geliefert.');
  const r = row as Record<string, unknown>;
  const kz = r.kennzahlen;
  if (!kz || typeof kz !== 'object' || Array.isArray(kz)) throw new Error('Feld „kennzahlen" fehlt. Eine 0 daraus zu machen wäre eine erfundene Zahl.');
  const kennzahlen: Record<string, Cents> = {};
  for (const key of Object.keys(kz)) kennzahlen[key] = requireCents(kz, key);
  const rc = r.reverse_charge as Record<string, unknown> | undefined | null;
  return {
    small_business: r.small_business === true,
    note: typeof r.note === 'string' ? r.note : null,
    kennzahlen,
    umsatzsteuer: requireCents(r, 'umsatzsteuer'),
    vorsteuer: requireCents(r, 'vorsteuer'),
    zahllast: requireCents(r, 'zahllast'),
    taxation: typeof r.taxation === 'string' ? r.taxation : '',
    selbst_eintragen: notes(r.selbst_eintragen ?? [], 'selbst_eintragen'),
    fehlt_noch: notes(r.fehlt_noch ?? [], 'fehlt_noch'),
    hinweis: typeof r.hinweis === 'string' ? r.hinweis : '',
    reverse_charge: rc
      ? {
          posten: requireCents(rc, 'posten'),
          netto_cents: requireCents(rc, 'netto_cents'),
          steuer_cents: requireCents(rc, 'steuer_cents'),
          belastung_cents: requireCents(rc, 'belastung_cents'),
        }
      : null,
  };
}

export interface EuerMonth {
  monat: number;
  einnahmen: Cents;
  ausgaben: Cents;
  gewinn: Cents;
}

export interface EuerAnswer {
  einnahmen: Cents;
  ausgaben: Cents;
  gewinn: Cents;
  ausgaben_nach_zeile: Record<string, Cents>;
  zeilen_text: Record<string, string>;
  monate: EuerMonth[];
  hinweis: string;
}

export function readEuer(raw: unknown): EuerAnswer {
  const row = Array.isArray(raw) ? raw[0] : raw;
  if (!row || typeof row !== 'object') throw new Error('report_euer() hat keine Zeile geliefert.');
  const r = row as Record<string, unknown>;
  const lines = (r.ausgaben_nach_zeile ?? {}) as Record<string, unknown>;
  const ausgaben_nach_zeile: Record<string, Cents> = {};
  for (const k of Object.keys(lines)) ausgaben_nach_zeile[k] = requireCents(lines, k);
  if (!Array.isArray(r.monate)) throw new Error('Feld „monate" fehlt. Eine 0 daraus zu machen wäre eine erfundene Zahl.');
  return {
    einnahmen: requireCents(r, 'einnahmen'),
    ausgaben: requireCents(r, 'ausgaben'),
    gewinn: requireCents(r, 'gewinn'),
    ausgaben_nach_zeile,
    zeilen_text: (r.zeilen_text ?? {}) as Record<string, string>,
    monate: r.monate.map((m: Record<string, unknown>) => ({
      monat: requireCents(m, 'monat'),
      einnahmen: requireCents(m, 'einnahmen'),
      ausgaben: requireCents(m, 'ausgaben'),
      gewinn: requireCents(m, 'gewinn'),
    })),
    hinweis: typeof r.hinweis === 'string' ? r.hinweis : '',
  };
}
