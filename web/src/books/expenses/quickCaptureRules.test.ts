import { describe, expect, it } from 'vitest';
import type { CivilDate } from '@/shared/dates';
import { quickCaptureError, rateFromExtraction, reminderLabel, withDays, withDue, withPurchase, type Timing } from './quickCaptureRules';

const start: Timing = { purchase: '2030-01-31' as CivilDate, days: 14, due: '2030-02-14' as CivilDate };

describe('quick capture', () => {
  it('moves purchase date, payment days and due date together', () => {
    expect(withDays(start, 30).due).toBe('2030-03-02');
    expect(withDue(start, '2030-01-30' as CivilDate).days).toBe(-1);
    expect(withPurchase(start, '2030-02-10' as CivilDate)).toEqual({ purchase: '2030-02-10', days: 14, due: '2030-02-24' });
  });

  it.each([
    [0, 'Büro', '', 'Ohne Betrag lässt sich keine Ausgabe buchen.'],
    [500, ' ', ' ', 'Trag wenigstens einen Lieferanten oder eine Beschreibung ein.'],
    [500, '', 'Toner', null],
    [-500, 'Büro', '', null],
  ])('%i cents, supplier "%s", description "%s" → %s', (gross, supplier, description, error) => {
    expect(quickCaptureError(gross, supplier, description)).toBe(error);
  });

  it('takes 7 and 0 % from a read receipt and keeps the rest', () => {
    expect(rateFromExtraction(7, 'standard')).toBe('reduced');
    expect(rateFromExtraction(0, 'standard')).toBe('zero');
    expect(rateFromExtraction(19, 'reduced')).toBe('reduced');
    expect(rateFromExtraction(null, 'standard')).toBe('standard');
  });

  it('names reminders in days and weeks', () => {
    expect([1440, 4320, 10080, 20160, 43200].map(reminderLabel)).toEqual(['1 Tag vorher', '3 Tage vorher', '1 Woche vorher', '2 Wochen vorher', '30 Tage vorher']);
  });
});
