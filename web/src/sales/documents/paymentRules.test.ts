import { describe, expect, it } from 'vitest';
import { overpaymentQuestion, paymentLines } from './paymentRules';

const row = (id: string, amount: number, corrects: string | null = null) => ({
  id,
  amount_cents: amount,
  paid_on: '2026-12-01',
  user_id: null,
  corrects_id: corrects,
  grund: corrects ? 'Tippfehler' : null,
  created_at: '2026-12-01T10:00:00Z',
});

describe('payment rules', () => {
  it('asks before an overpayment with the excess in euros, never at or below the open amount', () => {
    expect(overpaymentQuestion(12000, 11900)).toBe('Das sind 1,00 € mehr als offen. Trotzdem buchen?');
    expect(overpaymentQuestion(11900, 11900)).toBeNull();
    expect(overpaymentQuestion(100, 11900)).toBeNull();
    expect(overpaymentQuestion(500, 0)).toBe('Das sind 5,00 € mehr als offen. Trotzdem buchen?');
  });

  it('offers a counter-booking once per payment and never on a counter-booking', () => {
    const lines = paymentLines([row('a', 5000), row('b', -5000, 'a'), row('c', 11900)]);
    expect(lines.map((l) => [l.id, l.reversed, l.correctable])).toEqual([
      ['a', true, false],
      ['b', false, false],
      ['c', false, true],
    ]);
  });
});
