import { expect, it } from 'vitest';
import { requireNumber } from './strictFields';

it.each([
  [{ betrag_cents: 1250 }, 1250],
  [{ betrag_cents: '12.5' }, 12.5],
  [{ betrag_cents: 0 }, 0],
])('reads %j', (row, n) => {
  expect(requireNumber(row, 'betrag_cents')).toBe(n);
});

it.each([[{}], [{ betrag_cents: null }], [{ betrag_cents: '' }], [{ betrag_cents: 'zwölf' }], [{ betrag_cents: Infinity }]])(
  'refuses %j and names the field',
  (row) => {
    expect(() => requireNumber(row, 'betrag_cents')).toThrow(/Feld „betrag_cents“ fehlt oder ist keine Zahl/);
  },
);
