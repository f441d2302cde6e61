// The reminder dialog against a stand-in for the backend calls: the deadline defaults
// to the server's day + 14, a new deadline asks the server for new texts, making the
// reminder sends only invoice, level and deadline (no amounts), and "Jetzt senden"
// appears only with a draft.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { AreaRow } from '@/core/company/rows';
import { FeedbackProvider } from '@/shared/feedback/FeedbackProvider';
import type { Candidate } from './dunningRules';
import { ReminderDialog } from './ReminderDialog';

const api = vi.hoisted(() => ({ make: vi.fn(), archive: vi.fn(), send: vi.fn(), pdf: vi.fn(), dueBys: [] as (string | null)[] }));
vi.mock('./dunningApi', () => ({
  useDunningActions: () => api,
  usePreview: (_area: unknown, _id: string, dueBy: string | null) => {
    api.dueBys.push(dueBy);
    return { isPending: false, error: null, data: { betreff: 'Zahlungserinnerung zu Rechnung RE-1', text: `Bitte bis ${dueBy ?? ''} zahlen.`, seiten: [], kandidat: null } };
  },
}));

const area = { id: 'a1', name: 'Hafen', created_at: '', unternehmen_id: 'u1' } as AreaRow;
const candidate = {
  document_id: 'd1',
  number: 'RE-1',
  recipient: 'Hafenbau AG',
  recipient_email: 'jon@example.org',
  issue_date: '2026-02-01',
  due_date: '2026-02-15',
  days_overdue: 20,
  next_level: 1,
  level_name: 'Zahlungserinnerung',
  open_cents: 11900,
  fee_cents: 500,
  interest_cents: 61,
  total_cents: 12461,
  zins_art: 'fest',
  zins_satz: '9,12',
  zins_tage: 20,
  segmente: [
    { von: '2026-02-16', bis: '2026-02-28', tage: 13, betrag_cents: 11900, satz: '9,12', zins_cents: 39 },
    { von: '2026-03-01', bis: '2026-03-07', tage: 7, betrag_cents: 11900, satz: '10,12', zins_cents: 22 },
  ],
  basiszins_fehlt: [],
} as unknown as Candidate;

function show(made: { draft_id: string | null }) {
  api.archive.mockResolvedValue(undefined);
  api.make.mockResolvedValue({ run_id: 'r1', meldung: made.draft_id ? 'Entwurf liegt bereit.' : 'Keine E-Mail-Adresse.', ...made });
  render(
    <QueryClientProvider client={new QueryClient()}>
      <FeedbackProvider>
        <ReminderDialog area={area} candidate={candidate} onClose={() => {}} />
      </FeedbackProvider>
    </QueryClientProvider>,
  );
}

describe('the reminder dialog', () => {
  it("asks for texts on each deadline and sends no amounts when making the reminder", async () => {
    show({ draft_id: 'm1' });
    screen.getByText('Verzugszinsen (9,12 % p. a., 20 Tage)');
    screen.getByText('124,61 €');
    screen.getByText('01.03.2026 – 07.03.2026: 7 Tage, 10,12 % auf 119,00 €');
    expect(api.dueBys.at(-1)).toBe('2026-03-21');
    const field = screen.getByLabelText('Zahlungsfrist setzen bis');
    fireEvent.change(field, { target: { value: '31.03.2026' } });
    fireEvent.blur(field);
    await screen.findByText('Bitte bis 2026-03-31 zahlen.');

    fireEvent.click(screen.getByRole('button', { name: 'Mahnung erzeugen' }));
    await screen.findByText('Entwurf liegt bereit.');
    expect(api.make).toHaveBeenCalledWith('d1', 1, '2026-03-31');
    expect(api.archive).toHaveBeenCalledWith('r1', 'Mahnung-RE-1-Stufe1.pdf');
    api.send.mockResolvedValue('Die Mahnung ist verschickt.');
    fireEvent.click(screen.getByRole('button', { name: 'Jetzt senden' }));
    await waitFor(() => expect(api.send).toHaveBeenCalledWith('r1'));
    await waitFor(() => expect(screen.queryByRole('button', { name: 'Jetzt senden' })).toBeNull());
  });

  it('offers no sending without a draft', async () => {
    show({ draft_id: null });
    fireEvent.click(screen.getByRole('button', { name: 'Mahnung erzeugen' }));
    await screen.findByText('Keine E-Mail-Adresse.');
    expect(screen.queryByRole('button', { name: 'Jetzt senden' })).toBeNull();
    screen.getByRole('button', { name: 'Schreiben öffnen' });
  });
});
