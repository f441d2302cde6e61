// "Wiederkehrende Ausgaben": the contracts with their monthly sum and notice dates
// (red within 60 days), and their editor. The server makes the expense on each due day.
import { useState } from 'react';
import { useFrame } from '@/core/frame/frameContext';
import { errorMessage } from '@/shared/backendError';
import { formatDate, today, type CivilDate } from '@/shared/dates';
import { useFeedback } from '@/shared/feedback/feedbackContext';
import { formatEdit, formatEur, type Cents } from '@/shared/money';
import { usePref } from '@/shared/prefs/usePref';
import { QueryState } from '@/shared/QueryState';
import { Button } from '@/shared/ui/Button';
import { Input, Label } from '@/shared/ui/Input';
import { monthlySum, normalizeInterval, noticeDate, noticeIsNear, parseRecurringAmount, type RecurringRow } from './expenseRules';
import { useAccounts, useExpenseActions, useRecurringExpenses } from './expensesApi';

const isBool = (v: unknown): v is boolean => typeof v === 'boolean';

export function RecurringSection() {
  const { area } = useFrame();
  const list = useRecurringExpenses(area);
  const actions = useExpenseActions(area);
  const feedback = useFeedback();
  const [open, setOpen] = usePref<boolean>('expenses.dauer', false, isBool);
  const [editing, setEditing] = useState<RecurringRow | 'neu' | null>(null);
  const rows = list.data ?? [];
  const active = rows.filter((r) => r.active);
  const sum = monthlySum(rows);
  const now = today();
  const remove = async (r: RecurringRow) => {
    const ok = await feedback.confirm({
      title: `„${r.supplier || 'Eintrag'}" entfernen?`,
      message: 'Bereits daraus entstandene Ausgaben bleiben bestehen — entfernt wird nur die Wiederholung.',
      variant: 'danger',
    });
    if (!ok) return;
    try {
      await actions.removeRecurring(r.id);
    } catch (e) {
      await feedback.alert({ title: 'Nicht gespeichert', message: errorMessage(e), variant: 'danger' });
    }
  };
  return (
    <section aria-label="Wiederkehrende Ausgaben" className="rounded-vk border border-line p-4">
      <button type="button" className="flex w-full items-baseline justify-between text-left" aria-expanded={open} onClick={() => setOpen(!open)}>
        <h2 className="font-semibold">Wiederkehrende Ausgaben</h2>
        <span className="text-sm text-fg-muted">
          {active.length} laufend{sum ? ` · ${formatEur(sum as Cents)} im Monat` : ''}
        </span>
      </button>
      {open ? (
        <div className="mt-3 space-y-3">
          <QueryState query={list} what="Wiederkehrende Ausgaben" isEmpty={() => false}>
            {() =>
              rows.length === 0 ? (
                <p className="text-sm text-fg-muted">
                  Noch nichts hinterlegt. Miete, Versicherungen und Abos hier eingetragen, entsteht die Ausgabe zum Fälligkeitstag von allein — und die Kündigungsfrist wird nicht verpasst.
                </p>
              ) : (
                <ul className="divide-y divide-line">
                  {rows.map((r) => {
                    const notice = noticeDate(r);
                    return (
                      <li key={r.id} className={'flex flex-wrap items-center justify-between gap-2 py-2 text-sm ' + (r.active ? '' : 'opacity-50')}>
                        <span className="min-w-0">
                          <span className="font-medium">{r.supplier || 'Ohne Lieferant'}</span> {r.description}
                        </span>
                        <span className="tabular-nums">{formatEur(r.gross_cents as Cents)}</span>
                        <span>{r.interval_months <= 1 ? 'monatlich' : `alle ${r.interval_months} Monate`}</span>
                        <span>nächste am {formatDate(r.next_due as CivilDate)}</span>
                        {notice ? (
                          <span title={`Vertragsende ${formatDate(r.contract_end as CivilDate)}, Frist ${r.notice_days} Tage`} className={noticeIsNear(notice, now) ? 'font-medium text-danger' : ''} data-testid="kuendbar">
                            kündbar bis {formatDate(notice)}
                          </span>
                        ) : null}
                        <span className="flex gap-1">
                          <Button size="sm" variant="ghost" onClick={() => setEditing(r)}>
                            Ändern
                          </Button>
                          <Button size="sm" variant="ghost" onClick={() => void remove(r)}>
                            Entfernen
                          </Button>
                        </span>
                      </li>
                    );
                  })}
                </ul>
              )
            }
          </QueryState>
          {editing ? (
            <RecurringEditor row={editing === 'neu' ? null : editing} onClose={() => setEditing(null)} />
          ) : (
            <Button size="sm" onClick={() => setEditing('neu')}>
              Wiederkehrende Ausgabe anlegen
            </Button>
          )}
        </div>
      ) : null}
    </section>
  );
}

function RecurringEditor({ row, onClose }: { row: RecurringRow | null; onClose: () => void }) {
  const { area } = useFrame();
  const actions = useExpenseActions(area);
  const feedback = useFeedback();
  const accounts = (useAccounts(area, false).data ?? []).filter((a) => a.kind === 'expense');
  const [v, setV] = useState({
    supplier: row?.supplier ?? '',
    description: row?.description ?? '',
    amount: row ? formatEdit(row.gross_cents as Cents) : '0',
    interval: String(row?.interval_months ?? 1),
    next_due: row?.next_due ?? today(),
    account_id: row?.account_id ?? '',
    contract_end: row?.contract_end ?? '',
    notice_days: row?.notice_days === null || row?.notice_days === undefined ? '' : String(row.notice_days),
    active: row?.active ?? true,
  });
  const [busy, setBusy] = useState(false);
  const set = (patch: Partial<typeof v>) => setV((o) => ({ ...o, ...patch }));
  const notice = noticeDate({ contract_end: v.contract_end || null, notice_days: v.notice_days === '' ? null : Number(v.notice_days) });
  const save = async () => {
    setBusy(true);
    try {
      await actions.saveRecurring(row?.id ?? null, {
        supplier: v.supplier.trim() || null,
        description: v.description.trim() || null,
        gross_cents: parseRecurringAmount(v.amount),
        tax_category: row?.tax_category ?? 'standard',
        account_id: v.account_id || null,
        interval_months: normalizeInterval(Number(v.interval)),
        next_due: v.next_due,
        contract_end: v.contract_end || null,
        notice_days: v.notice_days === '' ? null : Math.max(0, Math.round(Number(v.notice_days) || 0)),
        active: v.active,
      });
      feedback.toast('Gespeichert.', 'success');
      onClose();
    } catch (e) {
      await feedback.alert({ title: 'Nicht gespeichert', message: errorMessage(e), variant: 'danger' });
    } finally {
      setBusy(false);
    }
  };
  return (
    <fieldset disabled={busy} className="grid gap-3 rounded-vk border border-line p-3 sm:grid-cols-2" aria-label={row ? 'Vertrag ändern' : 'Wiederkehrende Ausgabe'}>
      <legend className="px-1 font-medium">{row ? 'Vertrag ändern' : 'Wiederkehrende Ausgabe'}</legend>
      <div>
        <Label htmlFor="r-supplier">Lieferant</Label>
        <Input id="r-supplier" value={v.supplier} onChange={(e) => set({ supplier: e.target.value })} />
      </div>
      <div>
        <Label htmlFor="r-description">Beschreibung</Label>
        <Input id="r-description" value={v.description} onChange={(e) => set({ description: e.target.value })} />
      </div>
      <div>
        <Label htmlFor="r-amount">Betrag brutto</Label>
        <Input id="r-amount" inputMode="decimal" value={v.amount} onChange={(e) => set({ amount: e.target.value })} />
      </div>
      <div>
        <Label htmlFor="r-interval">Alle … Monate</Label>
        <Input id="r-interval" type="number" min={1} value={v.interval} onChange={(e) => set({ interval: e.target.value })} />
      </div>
      <div>
        <Label htmlFor="r-next">Nächste Fälligkeit</Label>
        <Input id="r-next" type="date" value={v.next_due} onChange={(e) => set({ next_due: e.target.value })} />
      </div>
      <div>
        <Label htmlFor="r-account">Konto</Label>
        <select id="r-account" className="h-9 w-full rounded-vk border border-line bg-surface px-2 text-sm" value={v.account_id} onChange={(e) => set({ account_id: e.target.value })}>
          <option value="">— ohne —</option>
          {accounts.map((a) => (
            <option key={a.id} value={a.id}>
              {a.code} {a.name}
            </option>
          ))}
        </select>
      </div>
      <div>
        <Label htmlFor="r-end">Vertragsende</Label>
        <Input id="r-end" type="date" value={v.contract_end} onChange={(e) => set({ contract_end: e.target.value })} />
      </div>
      <div>
        <Label htmlFor="r-notice">Kündigungsfrist (Tage)</Label>
        <Input id="r-notice" type="number" min={0} placeholder="z. B. 90" value={v.notice_days} onChange={(e) => set({ notice_days: e.target.value })} />
      </div>
      <label className="flex items-center gap-2 text-sm sm:col-span-2">
        <input type="checkbox" checked={v.active} onChange={(e) => set({ active: e.target.checked })} />
        Laufend — es entstehen weiter Ausgaben
      </label>
      <p className="text-sm text-fg-muted sm:col-span-2">
        {notice
          ? `Gekündigt werden muss bis zum ${formatDate(notice)}.`
          : 'Vertragsende und Kündigungsfrist zusammen ergeben den Tag, bis zu dem gekündigt sein muss. Ein Vertragsende ohne Frist ist eine Nachricht, die zu spät kommt.'}
      </p>
      <div className="flex gap-2 sm:col-span-2">
        <Button variant="primary" disabled={busy || !v.next_due} onClick={() => void save()}>
          Speichern
        </Button>
        <Button variant="ghost" onClick={onClose}>
          Abbrechen
        </Button>
      </div>
    </fieldset>
  );
}
