// Long lists are read in pages of 1000 rows (0–999, 1000–1999, …) until a page comes
// back short. At 200 000 collected rows the read fails with a plain statement: a view
// that silently drops rows would show wrong sums.
import { BackendError, type BackendErrorLike } from './backendError';
import { ErwarteterFehler } from './expectedError';

export const kPageSize = 1000;
export const kRowLimit = 200_000;

export type PageAnswer<T> = { data: T[] | null; error: BackendErrorLike | null };

/** Asks for rows `from` to `to` (both inclusive), e.g. through `.range(from, to)`. */
export type PageFetcher<T> = (from: number, to: number) => PromiseLike<PageAnswer<T>>;

export function tooManyRowsText(label: string, limit = kRowLimit): string {
  return (
    `${label}: über ${limit.toLocaleString('de-DE')} Zeilen im gewählten Zeitraum — das ist mehr, als diese ` +
    'Ansicht verarbeiten kann. Bitte den Zeitraum eingrenzen. (Lieber diese Meldung als eine Summe, der ' +
    'stillschweigend Zeilen fehlen.)'
  );
}

/**
 * Every row of a list. Throws the backend's error of a failed page, or an
 * ErwarteterFehler once `limit` rows are collected while pages are still full: a list
 * of exactly 200 000 rows fails too, since its end cannot be told from a cut.
 */
export async function readAllPages<T>(label: string, fetchPage: PageFetcher<T>, limit = kRowLimit): Promise<T[]> {
  const rows: T[] = [];
  for (let from = 0; ; from += kPageSize) {
    const { data, error } = await fetchPage(from, from + kPageSize - 1);
    if (error) throw new BackendError(error);
    const page = data ?? [];
    for (const row of page) rows.push(row);
    if (page.length < kPageSize) return rows;
    if (rows.length >= limit) throw new ErwarteterFehler(tooManyRowsText(label, limit));
  }
}
