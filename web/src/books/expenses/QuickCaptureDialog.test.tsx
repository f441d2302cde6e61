// The quick capture against a stand-in for the backend calls: what saving refuses and
// what it sends (gross only, review, the caller's task, due date and reminders).
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { AreaRow } from '@/core/company/rows';
import { FeedbackProvider } from '@/shared/feedback/FeedbackProvider';
import { QuickCaptureDialog } from './QuickCaptureDialog';

const api = vi.hoisted(() => ({ save: vi.fn(), linkReceipt: vi.fn(), storeReceipt: vi.fn(), readReceipt: vi.fn() }));
vi.mock('./expensesApi', () => ({ useExpenseActions: () => api }));

const area = { id: 'a1', name: 'Hafen', created_at: '', unternehmen_id: 'u1' } as AreaRow;

describe('the quick capture', () => {
  it('refuses without amount, then saves the gross amount for review with the task and reminders', async () => {
    const onClose = vi.fn();
    render(
      <QueryClientProvider client={new QueryClient()}>
        <FeedbackProvider>
          <QuickCaptureDialog area={area} taskId="t1" suggestion="Toner kaufen" onClose={onClose} />
        </FeedbackProvider>
      </QueryClientProvider>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Ausgabe erfassen' }));
    await screen.findByText('Ohne Betrag lässt sich keine Ausgabe buchen.');
    expect(api.save).not.toHaveBeenCalled();

    fireEvent.change(screen.getByLabelText('Betrag brutto'), { target: { value: '1.190,00' } });
    screen.getByText('Netto 1.000,00 € · Umsatzsteuer 190,00 € · Brutto 1.190,00 €');
    fireEvent.change(screen.getByLabelText('Zahlungsziel'), { target: { value: '30' } });
    api.save.mockResolvedValue({ id: 'e1' });
    fireEvent.click(screen.getByRole('button', { name: 'Ausgabe erfassen' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    const [id, record, confirmed] = api.save.mock.calls[0]!;
    expect(id).toBeNull();
    expect(confirmed).toBe(false);
    expect(record).toMatchObject({ description: 'Toner kaufen', gross_cents: 119000, net_cents: 0, tax_cents: 0, status: 'review', task_id: 't1', event_id: null, reminders: [1440, 10080] });
    expect(record.faellig_am).toBe(
      new Date(Date.parse(`${record.expense_date}T12:00:00Z`) + 30 * 86400000).toISOString().slice(0, 10),
    );
  });

  it('fills only empty fields from a read receipt and says where they came from; a failure keeps the file', async () => {
    const dialog = () =>
      render(
        <QueryClientProvider client={new QueryClient()}>
          <FeedbackProvider>
            <QuickCaptureDialog area={area} onClose={() => {}} />
          </FeedbackProvider>
        </QueryClientProvider>,
      );
    api.storeReceipt.mockResolvedValue('f1');
    api.readReceipt.mockResolvedValue({
      art: 'erechnung',
      anhang: null,
      erechnung: null,
      steuerkategorie: 'reduced',
      auffaelligkeiten: [],
      extraktion: { lieferant: 'Papier KG', rechnungsnummer: 'RE-9', rechnungsdatum: '2026-03-01', faellig_am: '2026-03-31', brutto_cent: 10700, steuersatz: 7, konfidenz: 1 },
    });
    const { container, unmount } = dialog();
    fireEvent.change(screen.getByLabelText('Lieferant'), { target: { value: 'Schon da' } });
    const input = container.ownerDocument.querySelector<HTMLInputElement>('input[type=file]')!;
    fireEvent.change(input, { target: { files: [new File(['x'], 'rechnung.xml', { type: 'application/xml' })] } });
    await screen.findByText('Werte strukturiert aus der E-Rechnung gelesen.');
    expect(screen.getByLabelText<HTMLInputElement>('Lieferant').value).toBe('Schon da');
    expect(screen.getByLabelText<HTMLInputElement>('Rechnungsnummer').value).toBe('RE-9');
    expect(screen.getByLabelText<HTMLInputElement>('Betrag brutto').value).toBe('107,00');
    expect(screen.getByLabelText<HTMLInputElement>('Gekauft am').value).toBe('2026-03-01');
    expect(screen.getByLabelText<HTMLInputElement>('Fällig am').value).toBe('2026-03-31');
    expect(screen.getByLabelText<HTMLSelectElement>('Steuersatz').value).toBe('reduced');
    unmount();

    api.readReceipt.mockRejectedValue(new Error('Das ist keine E-Rechnung.'));
    const again = dialog();
    const input2 = again.container.ownerDocument.querySelector<HTMLInputElement>('input[type=file]')!;
    fireEvent.change(input2, { target: { files: [new File(['x'], 'bestellung.xml', { type: 'application/xml' })] } });
    await screen.findByText('Der Beleg ist gespeichert, aber nicht lesbar gewesen: Das ist keine E-Rechnung. Trag die Werte einfach von Hand ein.');
  });
});
