// The expense form against a stand-in for the backend calls: the confirm button's
// states, the entertainment share, the recalculation, and what a confirmed row keeps.
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { FeedbackProvider } from '@/shared/feedback/FeedbackProvider';
import { ExpenseForm } from './ExpenseForm';
import type { ExpenseRow } from './expenseRules';
import type { ReceiptReading } from './receiptReading';

const api = vi.hoisted(() => ({ save: vi.fn(), confirm: vi.fn(), linkReceipt: vi.fn(), splitByRate: vi.fn() }));
vi.mock('@/core/frame/frameContext', () => ({ useFrame: () => ({ area: { id: 'a1', name: 'Hafen', created_at: '' } }) }));
vi.mock('./expensesApi', () => ({
  useExpenseActions: () => api,
  useAccounts: () => ({ data: [{ id: 'k1', code: '4650', name: 'Bewirtungskosten', kind: 'expense', active: true }, { id: 'k2', code: '4930', name: 'Bürobedarf', kind: 'expense', active: true }] }),
  useSmallBusiness: () => ({ data: false }),
  useSupplierNames: () => ({ data: [] }),
  useTaxRates: () => ({ data: [{ category: 'standard', rate: 16, valid_from: '2020-07-01', valid_to: '2020-12-31' }] }),
}));

beforeEach(() => {
  api.save.mockReset();
  api.confirm.mockReset();
});

const form = (row: ExpenseRow | null = null) =>
  render(
    <FeedbackProvider>
      <ExpenseForm start={{ row }} onClose={() => {}} />
    </FeedbackProvider>,
  );
const confirmButton = () => screen.getByRole<HTMLButtonElement>('button', { name: 'Bestätigen und buchen' });
const field = (label: string) => screen.getByLabelText<HTMLInputElement>(label);

describe('the expense form', () => {
  it('holds confirmation back until there is an amount and the numbers fit, and offers the recalculation', () => {
    form();
    expect(confirmButton().disabled).toBe(true);
    expect(confirmButton().parentElement?.getAttribute('title')).toBe('Ohne Betrag lässt sich nichts bestätigen.');
    fireEvent.change(screen.getByLabelText('Brutto'), { target: { value: '119,00' } });
    fireEvent.change(screen.getByLabelText('Umsatzsteuer'), { target: { value: '18,97' } });
    expect(field('Netto').value).toBe('100,03');
    expect(confirmButton().parentElement?.getAttribute('title')).toBe('Erst müssen die Zahlen aufgehen — siehe Warnung oben.');
    fireEvent.change(screen.getByLabelText('Umsatzsteuer'), { target: { value: '18,98' } });
    expect(confirmButton().disabled).toBe(false);
    fireEvent.change(screen.getByLabelText('Umsatzsteuer'), { target: { value: '10,00' } });
    fireEvent.click(screen.getByRole('button', { name: 'Aus Brutto und 19 % neu berechnen' }));
    expect(field('Umsatzsteuer').value).toBe('19,00');
    expect(field('Netto').value).toBe('100,00');
  });

  it('judges the tax at the rate of the company on the invoice date', () => {
    form();
    fireEvent.change(field('Rechnungsdatum'), { target: { value: '2020-11-15' } });
    fireEvent.change(field('Brutto'), { target: { value: '116,00' } });
    fireEvent.change(field('Umsatzsteuer'), { target: { value: '16,00' } });
    expect(confirmButton().disabled).toBe(false);
    fireEvent.change(field('Rechnungsdatum'), { target: { value: '2021-01-01' } });
    expect(confirmButton().disabled).toBe(true);
  });

  it('sets the share to 70 for an entertainment account and back to 100 for another', () => {
    form();
    fireEvent.change(screen.getByLabelText('Konto'), { target: { value: 'k1' } });
    expect(field('Abziehbarer Anteil').value).toBe('70');
    fireEvent.change(screen.getByLabelText('Konto'), { target: { value: 'k2' } });
    expect(field('Abziehbarer Anteil').value).toBe('100');
  });

  it('confirms by saving for review first, then calling the confirmation', async () => {
    form();
    fireEvent.change(screen.getByLabelText('Brutto'), { target: { value: '119' } });
    fireEvent.change(screen.getByLabelText('Umsatzsteuer'), { target: { value: '19' } });
    api.save.mockResolvedValue({ id: 'e1', status: 'review' });
    api.confirm.mockResolvedValue({ id: 'e1', status: 'confirmed', confirmed_at: '2030-01-31T09:00:00Z', gross_cents: 11900, tax_cents: 1900, net_cents: 10000 });
    fireEvent.click(confirmButton());
    await screen.findByRole('button', { name: 'Zahldatum und Notiz speichern' });
    expect(api.save.mock.calls[0]![1]).toMatchObject({ status: 'review', gross_cents: 11900, tax_cents: 1900, net_cents: 10000 });
    expect(api.confirm).toHaveBeenCalledWith('e1');
    screen.getByText(/Festgeschrieben am 31\.01\.2030\./);
  });

  it('on a confirmed row locks the amounts and saves as confirmed', async () => {
    const row = { id: 'e1', status: 'confirmed', confirmed_at: '2030-01-31T09:00:00Z', expense_date: '2030-01-20', gross_cents: 11900, tax_cents: 1900, net_cents: 10000, tax_category: 'standard', deductible_percent: 100 } as ExpenseRow;
    form(row);
    expect(field('Brutto').disabled).toBe(true);
    expect(screen.queryByRole('button', { name: 'Bestätigen und buchen' })).toBeNull();
    fireEvent.change(screen.getByLabelText('Bezahlt am'), { target: { value: '2030-02-01' } });
    api.save.mockResolvedValue({ ...row, paid_on: '2030-02-01' });
    fireEvent.click(screen.getByRole('button', { name: 'Zahldatum und Notiz speichern' }));
    await waitFor(() => expect(api.save).toHaveBeenCalled());
    expect(api.save.mock.calls[0]![2]).toBe(true);
    expect(api.confirm).not.toHaveBeenCalled();
  });

  it('opens prefilled from an e-invoice, shows its groups and splits it by rate', async () => {
    const reading: ReceiptReading = {
      art: 'erechnung',
      anhang: 'factur-x.xml',
      steuerkategorie: 'standard',
      auffaelligkeiten: ['Die Rechnung enthält mehrere Steuersätze: 19 % (netto 100.00 €), 7 % (netto 50.00 €).'],
      erechnung: {
        steuergruppen: [
          { steuerkategorie: 'S', steuersatzProzent: 19, nettoCent: 10000, steuerCent: 1900 },
          { steuerkategorie: 'S', steuersatzProzent: 7, nettoCent: 5000, steuerCent: 350 },
        ],
        positionen: [],
      },
      extraktion: { lieferant: 'Papier KG', rechnungsnummer: 'RE-7', rechnungsdatum: '2026-03-01', brutto_cent: 17250, steuer_cent: 2250, steuersatz: 19, konfidenz: 1, iban: 'DE89370400440532013000' },
    };
    api.save.mockResolvedValue({ id: 'e1', status: 'review' });
    api.splitByRate.mockResolvedValue([{ id: 'e1' }, { id: 'e2' }]);
    const closed = vi.fn();
    render(
      <FeedbackProvider>
        <ExpenseForm start={{ row: null, fileId: 'f1', status: 'review', reading }} onClose={closed} />
      </FeedbackProvider>,
    );
    expect(field('Lieferant').value).toBe('Papier KG');
    expect(field('Rechnungsdatum').value).toBe('2026-03-01');
    expect(screen.getByTestId('x-gross-quelle').textContent).toMatch(/^Aus der E-Rechnung: 172,50/);
    expect(screen.getByText(/Gelesen wurde die E-Rechnung im PDF-Anhang „factur-x.xml"/)).toBeTruthy();
    expect(screen.getByText('DE89370400440532013000')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Je Steuersatz eine Ausgabe' }));
    await waitFor(() => expect(closed).toHaveBeenCalled());
    expect(api.save.mock.calls[0]![1]).toMatchObject({ status: 'review', file_id: 'f1', ai_extraction: reading.extraktion, ai_confidence: 1 });
    expect(api.linkReceipt).toHaveBeenCalledWith('f1', 'e1');
    expect(api.splitByRate).toHaveBeenCalledWith('e1');
  });
});
