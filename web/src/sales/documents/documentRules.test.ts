import { describe, expect, it } from 'vitest';
import {
  amountSpellings,
  clampDiscount,
  deriveKey,
  formatNumber,
  kindTabs,
  matchesSearch,
  monthlyNet,
  parseQuantity,
  type DocumentRow,
  type KindRow,
} from './documentRules';

describe('document rules', () => {
  it.each([
    ['Wartungsvertrag Büro', 'wartungsvertrag_buero'],
    ['  Größe & Maß!  ', 'groesse_mass'],
    ['2. Mahnung', 'x2_mahnung'],
    ['a'.repeat(50), 'a'.repeat(39)],
  ])('derives the key of %j as %j', (name, key) => expect(deriveKey(name)).toBe(key));

  it('finds a document by each spelling of its gross amount, its number and its date', () => {
    const d = { number: 'RE-2026-0007', total_gross_cents: 123456, issue_date: '2026-03-01' } as DocumentRow;
    expect(amountSpellings(123456)).toEqual(['1.234,56', '1234,56', '1234.56']);
    for (const q of ['1.234,56', '1234,56', '1234.56', 're-2026', '01.03.2026', 'hafen']) expect(matchesSearch(d, 'Hafenbau', q)).toBe(true);
    expect(matchesSearch(d, 'Hafenbau', '999')).toBe(false);
  });

  it('previews the running number with the offset', () => {
    expect(formatNumber('RE-{YY}-{NNN}', 2026, 1000 + 41 + 1)).toBe('RE-26-1042');
    expect(formatNumber('RE-{YYYY}-{NNNN}', 2026, 7)).toBe('RE-2026-0007');
  });

  it('restores invalid quantities and clamps discounts', () => {
    expect(parseQuantity('0')).toBeNull();
    expect(parseQuantity('abc')).toBeNull();
    expect(parseQuantity('1,5')).toBe(1.5);
    expect(clampDiscount('150')).toBe(100);
    expect(clampDiscount('-3')).toBe(0);
  });

  it('sums active subscriptions per month, each rounded', () => {
    const line = { description: 'x', quantity: 1, unit: 'Stück', unit_price_net_cents: 1000, tax_category: 'standard' };
    expect(monthlyNet([
      { active: true, template: [line], interval_months: 3 },
      { active: true, template: [line, line], interval_months: 1 },
      { active: false, template: [line], interval_months: 1 },
    ])).toBe(333 + 2000);
  });

  it('offers the built-in kinds, the active own kinds, then the cancellations', () => {
    const own = [{ key: 'wartung', active: true }, { key: 'alt', active: false }] as KindRow[];
    expect(kindTabs(own)).toEqual(['invoice', 'quote', 'order_confirmation', 'delivery_note', 'credit_note', 'wartung', 'cancellation']);
  });
});
