// "Verlauf": every run, newest first, with the number and recipient it was made for;
// an unsent one offers its letter and "Jetzt senden".
import { useState } from 'react';
import type { AreaRow } from '@/core/company/rows';
import { may, useRights } from '@/core/frame/rights';
import { errorMessage } from '@/shared/backendError';
import { formatDate, today } from '@/shared/dates';
import { useFeedback } from '@/shared/feedback/feedbackContext';
import { cents, formatEur } from '@/shared/money';
import { QueryState } from '@/shared/QueryState';
import { saveFile } from '@/shared/saveFile';
import { Button } from '@/shared/ui/Button';
import { Fact } from './CandidatesTab';
import { type Run, remindersWord, runLevel, runNumber } from './dunningRules';
import { useDunningActions, useRuns } from './dunningApi';

// The local calendar day of a stored instant.
const day = (timestamp: string) => formatDate(today(new Date(timestamp)));

export function HistoryTab({ area }: { area: AreaRow }) {
  const query = useRuns(area);
  const rights = useRights(area.id);
  const actions = useDunningActions(area);
  const { toast } = useFeedback();
  const [open, setOpen] = useState<string | null>(null);
  const [busy, setBusy] = useState<string | null>(null);
  const mayEdit = may(rights.data, 'invoices', 'edit');

  const act = async (run: Run, work: () => Promise<void>) => {
    setBusy(run.id);
    try {
      await work();
    } catch (e) {
      toast(errorMessage(e), 'danger');
    } finally {
      setBusy(null);
    }
  };

  if (query.isPending) return <p role="status" className="text-sm text-fg-muted">Der Verlauf wird geladen …</p>;
  return (
    <QueryState
      query={query}
      what="Verlauf"
      empty="Noch keine Mahnung verschickt. Verschickte Mahnungen erscheinen hier mit Datum, Stufe, Gebühr und Frist — als Nachweis."
    >
      {(runs) => (
        <div className="space-y-3">
          <p className="text-sm">
            {runs.length} {remindersWord(runs.length)} verschickt — neueste zuerst.
          </p>
          <ul className="divide-y divide-line rounded-vk border border-line">
            {runs.map((r) => (
              <li key={r.id} data-testid="mahn-lauf">
                <div className="flex flex-wrap items-center gap-3 p-3">
                  <button type="button" className="min-w-0 flex-1 text-left" aria-expanded={open === r.id} onClick={() => setOpen(open === r.id ? null : r.id)}>
                    <span className="font-mono">{runNumber(r)}</span> · {r.recipient_name?.trim() || '—'}
                    <span className="block text-sm text-fg-muted">
                      {day(r.sent_at ?? r.created_at)} · {runLevel(r)}
                      {r.sent_at ? '' : ' · nur berechnet, nicht verschickt'}
                    </span>
                  </button>
                  <span className="font-medium">{formatEur(cents(r.total_cents))}</span>
                  <Button size="sm" disabled={busy === r.id} onClick={() => void act(r, async () => saveFile(await actions.pdf(r.id), `Mahnung-${runNumber(r)}.pdf`, 'application/pdf').then(() => undefined))}>
                    PDF
                  </Button>
                  {mayEdit && !r.sent_at && r.recipient_email ? (
                    <Button size="sm" variant="primary" disabled={busy === r.id} onClick={() => void act(r, async () => toast(await actions.send(r.id), 'success'))}>
                      {busy === r.id ? 'Wird verschickt …' : 'Jetzt senden'}
                    </Button>
                  ) : null}
                </div>
                {open === r.id ? (
                  <dl className="grid grid-cols-2 gap-x-4 gap-y-1 px-3 pb-3 text-sm sm:grid-cols-3">
                    <Fact label="Gebühr" value={formatEur(cents(r.fee_cents))} />
                    <Fact label="Zinsen" value={formatEur(cents(r.interest_cents))} />
                    <Fact label="Gesamt" value={formatEur(cents(r.total_cents))} />
                    <Fact label="Zahlbar bis" value={formatDate(r.due_by)} />
                    <Fact label="Verschickt" value={r.sent_at ? day(r.sent_at) : 'nicht verschickt'} />
                    <Fact label="Berechnet" value={day(r.created_at)} />
                  </dl>
                ) : null}
              </li>
            ))}
          </ul>
        </div>
      )}
    </QueryState>
  );
}
