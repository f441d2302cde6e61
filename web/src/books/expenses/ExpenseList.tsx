// The expenses list: filters remembered per user, the three-spelling search, the
// header figures from the server over the same filter, and the rows with their
// actions (counter-entry for confirmed rows, delete for open ones).
import { Lock } from 'lucide-react';
import { useMemo, useState } from 'react';
import { useFrame } from '@/core/frame/frameContext';
import { formatDate, type CivilDate } from '@/shared/dates';
import { useErrorToast, useFeedback } from '@/shared/feedback/feedbackContext';
import { formatEur, type Cents } from '@/shared/money';
import { usePref } from '@/shared/prefs/usePref';
import { QueryState } from '@/shared/QueryState';
import { Badge } from '@/shared/ui/Badge';
import { Button } from '@/shared/ui/Button';
import { EmptyState } from '@/shared/ui/EmptyState';
import { Input } from '@/shared/ui/Input';
import { isConfirmed, kStatusLabels, matchesExpenseSearch, type AccountRow, type ExpenseRow } from './expenseRules';
import { useAccounts, useExpenseActions, useExpenseFigures, useExpenseList } from './expensesApi';

const isText = (v: unknown): v is string => typeof v === 'string';
const cls = 'h-9 rounded-vk border border-line bg-surface px-2 text-sm';

export function ExpenseList({ onOpen }: { onOpen: (row: ExpenseRow) => void }) {
  const { area } = useFrame();
  const list = useExpenseList(area);
  const accounts = useAccounts(area).data ?? [];
  const [from, setFrom] = usePref<string>('expenses.from', '', isText);
  const [to, setTo] = usePref<string>('expenses.to', '', isText);
  const [status, setStatus] = usePref<string>('expenses.status', '', isText);
  const [account, setAccount] = usePref<string>('expenses.account', '', isText);
  const [search, setSearch] = useState('');
  const figures = useExpenseFigures(area, { from, to, status, account, search: search.trim() });
  const rows = useMemo(() => list.data ?? [], [list.data]);
  const shown = useMemo(
    () =>
      rows.filter(
        (e) =>
          (!from || e.expense_date >= from) &&
          (!to || e.expense_date <= to) &&
          (!status || e.status === status || (status === 'confirmed' && e.status === 'exported')) &&
          (!account || e.account_id === account) &&
          matchesExpenseSearch(e, search),
      ),
    [rows, from, to, status, account, search],
  );
  const f = figures.data;

  return (
    <section aria-label="Ausgabenliste" className="space-y-3">
      <div className="flex flex-wrap items-end gap-2">
        <label className="text-sm">
          Von <input type="date" className={cls} value={from} onChange={(e) => setFrom(e.target.value)} />
        </label>
        <label className="text-sm">
          Bis <input type="date" className={cls} value={to} onChange={(e) => setTo(e.target.value)} />
        </label>
        <label className="text-sm">
          Status{' '}
          <select className={cls} value={status} onChange={(e) => setStatus(e.target.value)}>
            <option value="">Alle</option>
            {(['draft', 'review', 'confirmed'] as const).map((s) => (
              <option key={s} value={s}>
                {kStatusLabels[s].label}
              </option>
            ))}
          </select>
        </label>
        <label className="text-sm">
          Konto{' '}
          <select className={cls + ' max-w-xs'} value={account} onChange={(e) => setAccount(e.target.value)}>
            <option value="">Alle</option>
            {accounts
              .filter((a) => a.kind === 'expense')
              .map((a) => (
                <option key={a.id} value={a.id}>
                  {a.code} {a.name}
                </option>
              ))}
          </select>
        </label>
        <Input className="max-w-sm" aria-label="Suche" placeholder="Lieferant, Beschreibung, Rechnungsnummer oder Betrag…" value={search} onChange={(e) => setSearch(e.target.value)} />
      </div>
      <p className="text-sm text-fg-muted" aria-label="Summen">
        {f ? (
          <>
            {f.anzahl} Belege · {formatEur(f.brutto_cents as Cents)} brutto · {formatEur(f.vorsteuer_cents as Cents)} abziehbare Vorsteuer ·{' '}
            <button type="button" className="hover:underline" onClick={() => setStatus(status === 'review' ? '' : 'review')}>
              {f.zu_pruefen} zu prüfen
            </button>
          </>
        ) : figures.error ? (
          'Summen: nicht geladen.'
        ) : (
          'Summen werden geladen …'
        )}
      </p>
      <QueryState query={list} what="Ausgaben" isEmpty={() => false}>
        {() =>
          rows.length === 0 ? (
            <EmptyState text="Noch keine Ausgaben erfasst." />
          ) : shown.length === 0 ? (
            <EmptyState text="Keine Ausgabe passt zu diesem Filter." />
          ) : (
            <ul className="divide-y divide-line rounded-vk border border-line" aria-label="Ausgaben">
              {shown.map((e) => (
                <ExpenseListRow key={e.id} e={e} account={accounts.find((a) => a.id === e.account_id)} reversed={rows.some((x) => x.reverses_id === e.id)} onOpen={onOpen} />
              ))}
            </ul>
          )
        }
      </QueryState>
    </section>
  );
}

function ExpenseListRow({ e, account, reversed, onOpen }: { e: ExpenseRow; account: AccountRow | undefined; reversed: boolean; onOpen: (row: ExpenseRow) => void }) {
  const { area } = useFrame();
  const actions = useExpenseActions(area);
  const feedback = useFeedback();
  const showError = useErrorToast();
  const who = e.supplier || 'ohne Lieferant';
  const details = [
    e.description,
    account ? `${account.code} ${account.name}` : null,
    e.is_private ? 'privat' : null,
    e.ist_werbekosten ? 'zählt über das Werbekonto' : null,
    e.deductible_percent < 100 ? `${e.deductible_percent} % abziehbar` : null,
  ].filter(Boolean);
  const reverse = async () => {
    const grund = await feedback.prompt({
      title: `Gegenbuchung zu „${who}"`,
      message: `Die Ausgabe über ${formatEur(e.gross_cents as Cents)} bleibt unverändert bestehen — so verlangen es die GoBD. Es entsteht ein neuer Satz mit umgekehrtem Vorzeichen zum heutigen Datum, der sie ausgleicht.`,
      label: 'Grund (optional)',
      placeholder: 'z. B. Betrag falsch erfasst',
    });
    if (grund === null) return;
    try {
      await actions.reverse(e.id, grund.trim() || null);
      feedback.toast('Gegenbuchung erstellt und festgeschrieben.', 'success');
    } catch (err) {
      showError(err);
    }
  };
  const remove = async () => {
    if (!(await feedback.confirm({ title: `Ausgabe „${who}" löschen?`, confirmLabel: 'Löschen', variant: 'danger' }))) return;
    try {
      await actions.remove(e.id, new Date().toISOString());
    } catch (err) {
      showError(err);
    }
  };
  const confirmed = isConfirmed(e);
  return (
    <li className="grid grid-cols-[6.5rem_1fr_auto] items-start gap-3 px-3 py-2 text-sm">
      <span>{formatDate(e.expense_date as CivilDate)}</span>
      <span className="min-w-0">
        <button type="button" className="block truncate text-left font-medium hover:underline" onClick={() => onOpen(e)}>
          {e.supplier || 'Ohne Lieferant'}
        </button>
        <span className="block truncate text-xs text-fg-muted">{details.length ? details.join(' · ') : '—'}</span>
        {confirmed && e.confirmed_at ? (
          <span className="flex items-center gap-1 text-xs text-fg-muted">
            <Lock size={12} aria-hidden />
            Festgeschrieben am {formatDate(e.confirmed_at.slice(0, 10) as CivilDate)} — unveränderbar (GoBD).
          </span>
        ) : null}
        <span className="mt-1 flex gap-1">
          {confirmed && !e.reverses_id && !reversed ? (
            <Button size="sm" variant="ghost" onClick={() => void reverse()}>
              Gegenbuchung erstellen (Korrektur)
            </Button>
          ) : null}
          {!confirmed ? (
            <Button size="sm" variant="ghost" onClick={() => void remove()}>
              Ausgabe löschen
            </Button>
          ) : null}
        </span>
      </span>
      <span className="text-right">
        <span className="block tabular-nums">{formatEur(e.gross_cents as Cents)}</span>
        <span className="block text-xs text-fg-muted">{formatEur(e.tax_cents as Cents)} USt</span>
        <Badge tone={kStatusLabels[e.status].tone}>{kStatusLabels[e.status].label}</Badge>
      </span>
    </li>
  );
}
