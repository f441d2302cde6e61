import { describe, expect, it } from 'vitest';
import type { AccountRow } from './expenseRules';
import { confidenceBar, prefillFromReading, rateGroupCount, type ReceiptReading } from './receiptReading';

const account = (id: string, name: string) => ({ id, code: id, name, kind: 'expense', tax_category: null, euer_line: null, ustva_key: null, active: true }) as AccountRow;
const chart = [account('4650', 'Bewirtungskosten'), account('4930', 'Bürobedarf')];

const reading = (over: Partial<ReceiptReading>, x: ReceiptReading['extraktion']): ReceiptReading => ({
  art: 'erechnung',
  anhang: null,
  erechnung: null,
  steuerkategorie: 'standard',
  auffaelligkeiten: [],
  ...over,
  extraktion: x,
});

describe('prefill from a reading', () => {
  it('takes the invoice date, not the delivery date, and marks every filled field with its source', () => {
    const p = prefillFromReading(
      reading({ steuerkategorie: 'reduced' }, { lieferant: ' Papier KG ', rechnungsnummer: 'RE-1', datum: '2026-02-20', rechnungsdatum: '2026-03-01', faellig_am: '2026-03-31', brutto_cent: 10700, steuer_cent: 700, steuersatz: 7, konfidenz: 1 }),
      chart,
      '2026-03-10',
    );
    expect(p.values).toMatchObject({ supplier: 'Papier KG', expense_date: '2026-03-01', faellig_am: '2026-03-31', gross: '107,00', tax: '7,00', net: '100,00', tax_category: 'reduced' });
    expect(p.sources.expense_date).toBe('Aus der E-Rechnung: 01.03.2026');
    expect(p.sources.gross).toMatch(/^Aus der E-Rechnung: 107,00/);
    expect(p.suggestion).toBeNull();
  });

  it.each([
    ['ki', 'KI-Vorschlag: Bäckerei'],
    ['ocr', 'Aus dem Belegtext: Bäckerei'],
  ] as const)('%s readings are labelled as such and suggest an account', (art, label) => {
    const p = prefillFromReading(reading({ art, steuerkategorie: 'standard' }, { lieferant: 'Bäckerei', steuersatz: 7, kategorie_vorschlag: 'Bewirtung', brutto_cent: 550 }), chart, '2026-03-10');
    expect(p.sources.supplier).toBe(label);
    expect(p.values.tax_category).toBe('reduced');
    expect(p.values.account_id).toBe('4650');
    expect(p.values.deductible_percent).toBe(70);
    expect(p.values.expense_date).toBe('2026-03-10');
    expect(p.sources.expense_date).toBeUndefined();
  });

  it('drops a due date before the invoice date and leaves zero amounts empty', () => {
    const p = prefillFromReading(reading({}, { rechnungsdatum: '2026-03-01', faellig_am: '2026-02-01', brutto_cent: null, steuer_cent: 0 }), chart, '2026-03-10');
    expect(p.values.faellig_am).toBe('');
    expect(p.values.gross).toBe('');
    expect(p.sources.gross).toBeUndefined();
  });
});

describe('confidence and groups', () => {
  it.each([
    [1.7, 100, 'success'],
    [0.8, 80, 'success'],
    [0.79, 79, 'accent'],
    [0.5, 50, 'accent'],
    [0.2, 20, 'danger'],
    [null, 0, 'danger'],
  ] as const)('konfidenz %s → %i %% %s', (k, percent, tone) => expect(confidenceBar(k)).toEqual({ percent, tone }));

  it('counts distinct pairs of category and rate', () => {
    const g = (steuerkategorie: string, steuersatzProzent: number) => ({ steuerkategorie, steuersatzProzent, nettoCent: 1, steuerCent: 0 });
    const r = reading({ erechnung: { steuergruppen: [g('S', 19), g('S', 7), g('s', 19)], positionen: [] } }, {});
    expect(rateGroupCount(r)).toBe(2);
    expect(rateGroupCount(null)).toBe(0);
  });
});
