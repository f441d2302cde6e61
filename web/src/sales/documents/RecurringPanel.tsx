// "Abo-Rechnungen": the schedule of recurring invoices. The server makes the invoices
// on their date; the client only keeps the schedule.
import { ChevronDown, ChevronRight } from 'lucide-react';
import { useState } from 'react';
import { useQueryClient } from '@tanstack/react-query';
import { useFrame } from '../../core/frame/frameContext';
import { clientForArea } from '../../core/backend/clientRegistry';
import { dataOrThrow } from '../../shared/backendError';
import { formatDate, type CivilDate } from '../../shared/dates';
import { useErrorToast, useFeedback } from '../../shared/feedback/feedbackContext';
import { formatEur, type Cents } from '../../shared/money';
import { Button } from '../../shared/ui/Button';
import { monthlyNet, templateNet } from './documentRules';
import { docKeys, useContactOptions, useRecurring, type RecurringRow } from './documentsApi';
import { RecurringForm } from './RecurringForm';

export function RecurringPanel() {
  const { area } = useFrame();
  const subs = useRecurring(area);
  const contacts = useContactOptions(area);
  const feedback = useFeedback();
  const showError = useErrorToast();
  const qc = useQueryClient();
  const [open, setOpen] = useState(false);
  const [editing, setEditing] = useState<RecurringRow | 'new' | null>(null);
  const rows = subs.data ?? [];
  const running = rows.filter((s) => s.active);
  const perMonth = monthlyNet(rows);
  const remove = async (s: RecurringRow) => {
    const ok = await feedback.confirm({ title: `„${s.name}“ entfernen?`, message: 'Bereits erzeugte Rechnungen bleiben bestehen — entfernt wird nur die Wiederholung.', variant: 'danger', confirmLabel: 'Entfernen' });
    if (!ok) return;
    try {
      dataOrThrow(await clientForArea(area.id).from('recurring_invoices').delete().eq('id', s.id));
      await qc.invalidateQueries({ queryKey: docKeys.recurring(area.id) });
    } catch (e) {
      showError(e);
    }
  };
  return (
    <section aria-label="Abo-Rechnungen" className="rounded-vk border border-line">
      <button type="button" className="flex w-full items-center gap-2 px-3 py-2 text-left text-sm" aria-expanded={open} onClick={() => setOpen(!open)}>
        {open ? <ChevronDown size={16} aria-hidden /> : <ChevronRight size={16} aria-hidden />}
        <span className="font-medium">Abo-Rechnungen</span>
        <span className="text-fg-muted">
          {running.length} laufend{perMonth > 0 ? ` · ${formatEur(perMonth as Cents)} netto im Monat` : ''}
        </span>
      </button>
      {open ? (
        <div className="space-y-2 border-t border-line p-3">
          <ul className="divide-y divide-line text-sm">
            {rows.map((s) => (
              <li key={s.id} className={'flex flex-wrap items-center gap-3 py-2 ' + (s.active ? '' : 'opacity-50')}>
                <span className="font-medium">{s.name}</span>
                <span>{contacts.data?.find((c) => c.id === s.contact_id)?.name ?? ''}</span>
                <span className="tabular-nums">{formatEur(templateNet(s.template) as Cents)}</span>
                <span>{s.interval_months === 1 ? 'monatlich' : `alle ${s.interval_months} Monate`}</span>
                <span>nächste am {formatDate(s.next_run as CivilDate)}</span>
                <span className="text-fg-muted">{s.auto_send ? 'wird versendet' : s.auto_finalize ? 'wird festgeschrieben' : 'als Entwurf'}</span>
                {s.last_error ? <span className="text-xs text-danger">{s.last_error}</span> : null}
                <span className="ml-auto flex gap-1">
                  <Button size="sm" variant="ghost" onClick={() => setEditing(s)}>
                    Ändern
                  </Button>
                  <Button size="sm" variant="ghost" onClick={() => void remove(s)}>
                    Entfernen
                  </Button>
                </span>
              </li>
            ))}
          </ul>
          <Button size="sm" onClick={() => setEditing('new')}>
            Abo anlegen
          </Button>
        </div>
      ) : null}
      {editing ? <RecurringForm sub={editing === 'new' ? null : editing} onClose={() => setEditing(null)} /> : null}
    </section>
  );
}
