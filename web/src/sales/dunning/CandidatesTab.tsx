// "Offene Mahnungen": the invoices due for their next level, each with its figures and
// the button that opens the reminder dialog.
import { useState } from 'react';
import type { AreaRow } from '@/core/company/rows';
import { may, useRights } from '@/core/frame/rights';
import { formatDate } from '@/shared/dates';
import { cents, formatEur, sumCents } from '@/shared/money';
import { QueryState } from '@/shared/QueryState';
import { Button } from '@/shared/ui/Button';
import { invoicesAre, type Candidate } from './dunningRules';
import { useCandidates } from './dunningApi';
import { ReminderDialog } from './ReminderDialog';

const kEmpty =
  'Nichts zu mahnen. Entweder ist alles bezahlt — oder keine überfällige Rechnung hat die Wartezeit der nächsten Mahnstufe erreicht. Die Wartezeiten stellst du unter „Mahnstufen" ein.';

export function CandidatesTab({ area }: { area: AreaRow }) {
  const query = useCandidates(area);
  const rights = useRights(area.id);
  const [open, setOpen] = useState<string | null>(null);
  const [dialog, setDialog] = useState<Candidate | null>(null);
  const mayMake = may(rights.data, 'invoices', 'edit');
  return (
    <div className="space-y-3">
      <QueryState query={query} what="Offene Mahnungen" empty={kEmpty}>
        {(list) => (
          <>
            <p className="text-sm">
              {invoicesAre(list.length)} überfällig · <span className="font-medium text-danger">{formatEur(sumCents(list.map((c) => cents(c.open_cents))))}</span> offen
            </p>
            <ul className="divide-y divide-line rounded-vk border border-line">
              {list.map((c) => (
                <li key={c.document_id} data-testid="mahn-kandidat">
                  <div className="flex flex-wrap items-center gap-3 p-3">
                    <button type="button" className="min-w-0 flex-1 text-left" aria-expanded={open === c.document_id} onClick={() => setOpen(open === c.document_id ? null : c.document_id)}>
                      <span className="font-mono">{c.number}</span> · {c.recipient || '—'}
                      <span className="block text-sm text-fg-muted">
                        <span className={c.days_overdue > 30 ? 'text-danger' : undefined}>{c.days_overdue} Tage überfällig</span> · {c.level_name}
                      </span>
                    </button>
                    <span className="font-medium">{formatEur(cents(c.total_cents))}</span>
                    {mayMake ? (
                      <Button size="sm" variant="primary" onClick={() => setDialog(c)}>
                        Mahnung
                      </Button>
                    ) : null}
                  </div>
                  {open === c.document_id ? (
                    <dl className="grid grid-cols-2 gap-x-4 gap-y-1 px-3 pb-3 text-sm sm:grid-cols-3">
                      <Fact label="Offen" value={formatEur(cents(c.open_cents))} />
                      <Fact label="Gebühr" value={formatEur(cents(c.fee_cents))} />
                      <Fact label="Zinsen" value={formatEur(cents(c.interest_cents))} />
                      <Fact label="Gesamt" value={formatEur(cents(c.total_cents))} />
                      <Fact label="Fällig war" value={formatDate(c.due_date)} />
                      <Fact label="Nächste Stufe" value={`${c.next_level} · ${c.level_name}`} />
                    </dl>
                  ) : null}
                </li>
              ))}
            </ul>
          </>
        )}
      </QueryState>
      <p className="text-xs text-fg-muted">
        Verzugszinsen berechnet das System taggenau auf den offenen Betrag. Gesetzlich sind es bei Geschäftskunden Basiszinssatz + 9 Prozentpunkte (§288 Abs. 2 BGB), bei Verbrauchern + 5. Welchen Satz du ansetzt, legst du je Mahnstufe fest.
      </p>
      {dialog ? <ReminderDialog area={area} candidate={dialog} onClose={() => setDialog(null)} /> : null}
    </div>
  );
}

export function Fact({ label, value }: { label: string; value: string }) {
  return (
    <div>
      <dt className="text-fg-muted">{label}</dt>
      <dd>{value}</dd>
    </div>
  );
}
