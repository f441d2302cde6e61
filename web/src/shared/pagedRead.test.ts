import { describe, expect, it } from 'vitest';
import { ErwarteterFehler } from './expectedError';
import { readAllPages, tooManyRowsText } from './pagedRead';

// A table of `total` numbered rows served the way `.range(from, to)` answers.
function table(total: number) {
  const asked: [number, number][] = [];
  const fetch = async (from: number, to: number) => {
    asked.push([from, to]);
    const rows = [];
    for (let i = from; i <= Math.min(to, total - 1); i++) rows.push(i);
    return { data: rows, error: null };
  };
  return { fetch, asked };
}

describe('paged reading', () => {
  it.each([
    [0, 1],
    [999, 1],
    [1000, 2],
    [1001, 2],
    [2500, 3],
  ])('%i rows take %i page reads of rows n…n+999', async (total, reads) => {
    const t = table(total);
    const rows = await readAllPages('Ausgaben', t.fetch);
    expect(rows).toHaveLength(total);
    expect(rows.every((r, i) => r === i)).toBe(true);
    expect(t.asked).toHaveLength(reads);
    expect(t.asked[1] ?? [1000, 1999]).toEqual([1000, 1999]);
  });

  it('199 999 rows still load; exactly 200 000 fail because the end cannot be seen', async () => {
    await expect(readAllPages('Belege', table(199_999).fetch)).resolves.toHaveLength(199_999);
    const t = table(200_000);
    const err = await readAllPages('Belege', t.fetch).catch((e: unknown) => e);
    expect(err).toBeInstanceOf(ErwarteterFehler);
    expect((err as Error).message).toBe(
      'Belege: über 200.000 Zeilen im gewählten Zeitraum — das ist mehr, als diese Ansicht verarbeiten kann. ' +
        'Bitte den Zeitraum eingrenzen. (Lieber diese Meldung als eine Summe, der stillschweigend Zeilen fehlen.)',
    );
    expect(t.asked).toHaveLength(200); // no read past the limit
    expect(tooManyRowsText('Belege')).toBe((err as Error).message);
  });

  it('a failing page throws the backend error with its code', async () => {
    const fetch = async (from: number) =>
      from === 0
        ? { data: Array.from({ length: 1000 }, (_, i) => i), error: null }
        : { data: null, error: { code: '57014', message: 'canceling statement due to statement timeout' } };
    await expect(readAllPages('Aufträge', fetch)).rejects.toMatchObject({ code: '57014' });
  });
});
