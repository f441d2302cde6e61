// Amounts of the AI in ten-thousandths of a euro ("micro"), as cost and budget travel:
// display, the budget input and the cost line under AI results and in visit logs.

const kGrouping = new Intl.NumberFormat('de-DE');

function euroTwo(micro: number): string {
  return (
    new Intl.NumberFormat('de-DE', { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(Math.round(micro / 100) / 100) + ' €'
  );
}

/** Budget and spend: below one cent (above 0) with four decimals, else German currency. */
export function formatMicro(micro: number | null | undefined): string {
  const v = micro ?? 0;
  if (v > 0 && v < 100) return `0,${String(Math.round(v)).padStart(4, '0')} €`;
  return euroTwo(v);
}

/** One amount of the cost line: "0,00 €", "< 0,0001 €", four decimals below a cent. */
export function costAmount(micro: number): string {
  if (micro === 0) return '0,00 €';
  if (micro < 1) return '< 0,0001 €';
  if (micro >= 100) return euroTwo(micro);
  return `0,${String(Math.round(micro)).padStart(4, '0')} €`;
}

/**
 * "Monatslimit": empty is no limit (null); spaces and points removed, the comma read as
 * decimal mark; a positive amount becomes micro. Anything else is refused with a
 * message instead of saving 0 (which, with the hard stop, blocked the AI for everyone).
 */
export function parseMonthlyLimit(text: string): { ok: true; micro: number | null } | { ok: false; message: string } {
  const t = text.replace(/\s+/g, '').replace(/\./g, '').replace(/€$/, '');
  if (t === '') return { ok: true, micro: null };
  if (!/^\d+(,\d{1,4})?$/.test(t)) return { ok: false, message: 'Bitte einen Betrag in Euro eingeben, z. B. 25 oder 12,50.' };
  const value = Number(t.replace(',', '.'));
  if (!Number.isFinite(value) || value <= 0) return { ok: false, message: 'Das Monatslimit muss größer als 0 € sein — leer lassen heißt: kein Limit.' };
  if (value > 100_000_000) return { ok: false, message: 'Das Monatslimit ist zu groß.' };
  return { ok: true, micro: Math.round(value * 10_000) };
}

/** "Warnung ab": clamped to 1–100, default 80. */
export function clampWarnPercent(value: number): number {
  if (!Number.isFinite(value)) return 80;
  return Math.min(100, Math.max(1, Math.round(value)));
}

export interface CallRecord {
  what?: string;
  model?: string | null;
  tokensIn: number;
  tokensOut: number;
  costMicro: number;
  estimated?: boolean;
  durationMs?: number | null;
  at: Date;
}

const hasModel = (m: string | null | undefined): m is string => !!m && m !== 'unknown' && m !== 'unbekannt';

/** The cost line of a set of calls. */
export function costLine(calls: readonly CallRecord[]): string {
  if (calls.length === 0) return 'kein KI-Aufruf';
  let cost = 0;
  let tin = 0;
  let tout = 0;
  let estimated = false;
  const models: string[] = [];
  for (const c of calls) {
    cost += c.costMicro;
    tin += c.tokensIn;
    tout += c.tokensOut;
    estimated ||= !!c.estimated;
    if (hasModel(c.model) && !models.includes(c.model)) models.push(c.model);
  }
  const tokens = tin + tout > 0;
  let head: string;
  if (cost === 0) head = tokens ? '< 0,0001 €' : 'Kosten unbekannt';
  else head = (estimated ? 'ca. ' : '') + costAmount(cost);
  const parts = [head];
  if (tokens) parts.push(`${kGrouping.format(tin)} → ${kGrouping.format(tout)} Token`);
  if (calls.length > 1) parts.push(`${kGrouping.format(calls.length)} Aufrufe`);
  if (models.length > 0) parts.push(models.length <= 2 ? models.join(' + ') : `${models.length} Modelle`);
  return parts.join(' · ');
}

export const kEstimateInfo =
  'Für dieses Modell ist kein Preis hinterlegt. Der Betrag ist nach Modellklasse geschätzt: Die Grössenordnung stimmt, die Nachkommastellen nicht unbedingt. Sobald der Preis eingetragen ist, steht hier eine genaue Zahl.';

/** "850 ms" below one second, else "1,2 s". */
export function formatDuration(ms: number): string {
  if (ms < 1000) return `${Math.round(ms)} ms`;
  return `${(ms / 1000).toLocaleString('de-DE', { minimumFractionDigits: 1, maximumFractionDigits: 1 })} s`;
}

/** The token estimate under large inputs, or null for empty text. */
export function tokenEstimate(text: string): string | null {
  const chars = text.trim().length;
  if (chars === 0) return null;
  const tokens = Math.ceil(chars / 4);
  let line = `Grob ${kGrouping.format(tokens)} Token (${kGrouping.format(chars)} Zeichen).`;
  if (tokens >= 12_000)
    line +=
      ' Das ist viel — nur den wirklich nötigen Ausschnitt zu schicken senkt die Kosten fast eins zu eins. Losgeschickt wird es trotzdem, wenn du willst.';
  return line;
}
