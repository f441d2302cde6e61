import { describe, expect, it } from 'vitest';
import { cents } from '@/shared/money';
import { compactRows } from './kennzahlen';
import { readUstva, requireCents } from './strictRead';

describe('compactRows', () => {
  it('shows the six rows with 0 for missing ones, then further and unknown Kennzahlen', () => {
    const rows = compactRows({ '81': cents(10000), '99': cents(5), '47': cents(1900), '46': cents(10000) });
    expect(rows.map((r) => r.kz)).toEqual(['81', '86', '41', '60', '48', '66', '46', '47', '99']);
    expect(rows[1]?.cents).toBe(0);
    expect(rows[8]).toMatchObject({ label: 'Ohne hinterlegte Bezeichnung', known: false, cents: 5 });
  });
});

describe('strict reading', () => {
  it.each([
    [{}, 'Feld „zahllast" fehlt. Eine 0 daraus zu machen wäre eine erfundene Zahl.'],
    [{ zahllast: '' }, 'Feld „zahllast" fehlt. Eine 0 daraus zu machen wäre eine erfundene Zahl.'],
    [{ zahllast: 'abc' }, 'Feld „zahllast" ist keine Zahl: "abc"'],
  ])('refuses %j', (row, message) => {
    expect(() => requireCents(row, 'zahllast')).toThrow(message);
  });

  it('names a missing row and reads a complete answer', () => {
    expect(() => readUstva([])).toThrow('report_ustva() hat keine Zeile geliefert.');
    const u = readUstva({ kennzahlen: { '81': '100' }, umsatzsteuer: 19, vorsteuer: 0, zahllast: 19, selbst_eintragen: [], fehlt_noch: [] });
    expect(u.kennzahlen['81']).toBe(100);
  });
});
