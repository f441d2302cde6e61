// The cross-checks of the tax view: two figures from the same rows that should agree.
// A difference is shown as a warning, never corrected silently.
import { cents, formatEur, type Cents } from '@/shared/money';

/** Remaining burden against owed tax minus input tax. */
export function burdenContradiction(burden: Cents, tax: Cents, input: Cents): string | null {
  const expected = tax - input;
  if (burden === expected) return null;
  return `⚠️ Zwei Zahlen widersprechen sich. Die Datenbank meldet ${formatEur(burden)} als verbleibende Belastung, aus Steuer minus Vorsteuer ergäben sich aber ${formatEur(cents(expected))} — eine Abweichung von ${formatEur(cents(Math.abs(burden - expected)))}. Bis das geklärt ist, gilt keine der beiden als geprüft.`;
}

/** The list's tax sum against the summary; silent while a search narrows the list. */
export function listAgainstSummary(listTax: Cents, summaryTax: Cents, searching: boolean): string | null {
  if (searching || listTax === summaryTax) return null;
  return `⚠️ Die Liste ergibt ${formatEur(listTax)} Steuer, die Kennzahl oben ${formatEur(summaryTax)}. Beide kommen aus derselben Sicht und müssten gleich sein. Bis das geklärt ist, gilt keine der beiden als geprüft.`;
}

/** The breakdown's deductible input tax against the head tile. */
export function breakdownAgainstHead(breakdown: Cents, head: Cents): string | null {
  if (breakdown === head) return null;
  const euros = (c: Cents) => formatEur(c).replace(' €', '');
  return `Die Aufgliederung ergibt ${euros(breakdown)} € abziehbare Vorsteuer, die Kachel darüber ${euros(head)} €. Beide kommen aus derselben Sicht; die Abweichung gehört gemeldet, nicht verschwiegen.`;
}

/** Whole euros of a ZM line: cut toward zero (1.234,99 € → 1234, −5,50 € → −5). */
export function wholeEuros(c: number): number {
  return Math.trunc(c / 100);
}

/** The note when the file's whole euros differ from the cent sum, "weniger" or "mehr" by the sign. */
export function zmRoundingNote(rows: readonly { bemessung_cents: number }[]): string | null {
  const centSum = rows.reduce((s, r) => s + r.bemessung_cents, 0);
  const euroSum = rows.reduce((s, r) => s + wholeEuros(r.bemessung_cents), 0);
  const diff = centSum - euroSum * 100;
  if (diff === 0) return null;
  return `Die Datei meldet ${euroSum.toLocaleString('de-DE')} € — je Zeile auf volle Euro abgeschnitten, wie das Formular es verlangt. Das sind ${formatEur(cents(Math.abs(diff)))} ${diff > 0 ? 'weniger' : 'mehr'} als die Summe darüber.`;
}
