// The rules of the tax reserve display: what it shows for a basis, a company and its
// multiplier, how a typed multiplier is read, and how a refused write is explained.
export interface ReserveInput {
  /** undefined: the company's data is not loaded. */
  multiplier: number | null | undefined;
  basisCents: number;
}

export function multiplierMissing(m: number | null | undefined): boolean {
  return m === null || m === undefined || !Number.isFinite(m) || m <= 0;
}

export function reserveHint(input: ReserveInput, burden: number | null): string {
  if (input.multiplier === undefined) return 'Die Firmenangaben sind nicht geladen — ob ein Hebesatz hinterlegt ist, steht nicht fest.';
  if (input.basisCents <= 0) return 'Kein Gewinn in Sicht — nichts zurückzulegen.';
  if (multiplierMissing(input.multiplier)) return 'Ohne Hebesatz nicht berechenbar.';
  return `${burden === null ? '—' : Math.round(burden)} % vom hochgerechneten Gewinn.`;
}

/** The typed multiplier: a comma becomes a point, blanks go; empty → null (do nothing); no number → NaN. */
export function parseMultiplier(text: string): number | null {
  const t = text.replace(',', '.').trim();
  if (t === '') return null;
  const n = Number(t);
  return Number.isFinite(n) ? n : NaN;
}

export function multiplierFailureText(message: string): string {
  if (/permission|denied|policy|row-level/i.test(message))
    return 'Dafür fehlt dir das Recht „Einstellungen ändern" im Unternehmen. Der Satz gilt für alle Bereiche des Betriebs — wer das Recht hat, trägt ihn unter Einstellungen → Firma & Recht ein.';
  if (/violat|check|200\s*%/i.test(message)) return 'Der Hebesatz muss zwischen 200\u202f% und 1000\u202f% liegen. Die Steuermesszahl (3,5\u202f%) ist etwas anderes.';
  return `Nicht gespeichert: ${message}`;
}
