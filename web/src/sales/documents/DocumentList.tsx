// The list of one kind: heading with open and overdue sums (invoices), filters, search
// from six documents on, rows with status badges, and the subscriptions above.
import { useEffect, useMemo, useState } from 'react';
import { useFrame } from '../../core/frame/frameContext';
import { errorMessage } from '../../shared/backendError';
import { formatDate, type CivilDate } from '../../shared/dates';
import { useErrorToast } from '../../shared/feedback/feedbackContext';
import { formatEur, type Cents } from '../../shared/money';
import { usePref } from '../../shared/prefs/usePref';
import { QueryState } from '../../shared/QueryState';
import { Button } from '../../shared/ui/Button';
import { EmptyState } from '../../shared/ui/EmptyState';
import { Input } from '../../shared/ui/Input';
import {
  isListFilter,
  kFilters,
  kindLabel,
  kindPlural,
  kindTabs,
  matchesSearch,
  passesFilter,
  listRecipient,
  type DocumentRow,
  type ListFilter,
} from './documentRules';
import { useDocumentActions, useDocumentList, useKinds } from './documentsApi';
import { RecurringPanel } from './RecurringPanel';
import { StatusBadge } from './StatusBadge';

interface Props {
  kind: string;
  onKind: (kind: string) => void;
  onOpen: (id: string) => void;
}

export function DocumentList({ kind, onKind, onOpen }: Props) {
  const { area } = useFrame();
  const kinds = useKinds(area);
  const own = kinds.data ?? [];
  const list = useDocumentList(area, kind);
  const actions = useDocumentActions(area);
  const showError = useErrorToast();
  const [filter, setFilter] = usePref<ListFilter>(`invoices.filter.${kind}`, 'alle', isListFilter);
  const [search, setSearch] = useState('');
  const isQuote = kind === 'quote';
  // Cancellations arise only from cancelling: no new ones, no filters, no subscriptions.
  const isCancellation = kind === 'cancellation';
  const create = async () => {
    try {
      onOpen(await actions.create(kind));
    } catch (e) {
      showError(e);
    }
  };

  // "N" makes a new document when no input has focus and no modifier is held.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const target = e.target as HTMLElement | null;
      if (e.key !== 'n' && e.key !== 'N') return;
      if (e.ctrlKey || e.metaKey || e.altKey || e.shiftKey) return;
      if (target && (target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName))) return;
      if (isCancellation) return;
      e.preventDefault();
      void create();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  });

  const rows = useMemo(() => list.data ?? [], [list.data]);
  const effectiveFilter: ListFilter = isQuote || isCancellation ? 'alle' : filter;
  const shown = useMemo(
    () => rows.filter((d) => passesFilter(d, effectiveFilter) && matchesSearch(d, listRecipient(d), search)),
    [rows, effectiveFilter, search],
  );
  const openRows = rows.filter((d) => ['open', 'partial', 'overdue'].includes(d.effective_status));
  const overdue = rows.filter((d) => d.effective_status === 'overdue');
  const outstanding = openRows.reduce((s, d) => s + d.open_cents, 0);

  return (
    <div className="space-y-4">
      <div className="flex flex-wrap gap-1" role="tablist" aria-label="Belegart">
        {kindTabs(own).map((k) => (
          <button key={k} type="button" role="tab" aria-selected={k === kind} onClick={() => onKind(k)} className={'rounded-vk px-3 py-1.5 text-sm ' + (k === kind ? 'bg-accent text-accent-fg' : 'hover:bg-subtle')}>
            {kindPlural(k, own)}
          </button>
        ))}
      </div>
      <div className="flex flex-wrap items-end justify-between gap-3">
        <div>
          <h1 className="text-2xl font-semibold tracking-tight">{kindPlural(kind, own)}</h1>
          {kind === 'invoice' ? (
            <p className="text-sm text-fg-muted">
              <button type="button" className="hover:underline" onClick={() => setFilter('offen')}>
                {openRows.length} offen · {formatEur(outstanding as Cents)} ausstehend
              </button>
              {overdue.length > 0 ? (
                <button type="button" className="ml-1 text-danger hover:underline" onClick={() => setFilter('ueberfaellig')}>
                  · {overdue.length} überfällig
                </button>
              ) : null}
            </p>
          ) : (
            <p className="text-sm text-fg-muted">
              {rows.length} {rows.length === 1 ? kindLabel(kind, own) : kindPlural(kind, own)}
            </p>
          )}
        </div>
        {isCancellation ? null : (
          <Button variant="primary" onClick={() => void create()}>
            Neu: {kindLabel(kind, own)}
          </Button>
        )}
      </div>
      {isQuote || isCancellation ? null : <RecurringPanel />}
      {isQuote || isCancellation ? null : (
        <div className="flex flex-wrap gap-1" role="group" aria-label="Filter">
          {kFilters.map((f) => (
            <Button key={f.key} size="sm" variant={f.key === filter ? 'primary' : 'ghost'} onClick={() => setFilter(f.key)}>
              {f.label}
            </Button>
          ))}
        </div>
      )}
      {rows.length > 5 ? (
        <Input
          aria-label="Suche"
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          placeholder={isQuote ? 'Angebotsnummer, Empfänger oder Betrag…' : 'Rechnungsnummer, Empfänger oder Betrag…'}
        />
      ) : null}
      <QueryState query={list} what={kindPlural(kind, own)} isEmpty={() => false}>
        {() =>
          rows.length === 0 && isCancellation ? (
            <EmptyState text="Noch keine Stornos. Ein Storno entsteht, wenn du einen finalisierten Beleg stornierst." />
          ) : rows.length === 0 ? (
            <EmptyState text={isQuote ? 'Noch keine Angebote.' : 'Noch keine Rechnungen.'}>
              <Button variant="primary" onClick={() => void create()}>
                {isQuote ? 'Erstes Angebot' : 'Erste Rechnung'}
              </Button>
            </EmptyState>
          ) : shown.length === 0 ? (
            <EmptyState text={search.trim() ? `Kein Beleg passt zu „${search.trim()}“.` : 'Keine Belege in diesem Filter.'}>
              {search.trim() && effectiveFilter !== 'alle' ? (
                <Button onClick={() => setFilter('alle')}>Auch in den anderen Status suchen</Button>
              ) : null}
            </EmptyState>
          ) : (
            <ul className="divide-y divide-line rounded-vk border border-line" aria-label={kindPlural(kind, own)}>
              {shown.map((d) => (
                <DocumentListRow key={d.id} d={d} onOpen={onOpen} />
              ))}
            </ul>
          )
        }
      </QueryState>
      {list.error ? <p className="sr-only">{errorMessage(list.error)}</p> : null}
    </div>
  );
}

function DocumentListRow({ d, onOpen }: { d: DocumentRow; onOpen: (id: string) => void }) {
  const due = d.due_on as CivilDate | null;
  const overdue = d.effective_status === 'overdue' && due;
  return (
    <li>
      <button type="button" onClick={() => onOpen(d.id)} className="grid w-full grid-cols-[8rem_1fr_auto] items-center gap-3 px-3 py-2 text-left text-sm hover:bg-subtle">
        <span className="font-medium">{d.number ?? 'Entwurf'}</span>
        <span className="min-w-0">
          <span className="block truncate">{listRecipient(d)}</span>
          <span className="text-xs text-fg-muted">
            {d.issue_date ? formatDate(d.issue_date as CivilDate) : ''}
            {d.status === 'finalized' && due && !['paid', 'cancelled', 'cancellation'].includes(d.effective_status) ? (
              overdue ? <span className="ml-2 text-danger">überfällig seit {formatDate(due)}</span> : <span className="ml-2">fällig {formatDate(due)}</span>
            ) : null}
          </span>
        </span>
        <span className="flex items-center gap-2 text-right">
          <span>
            <span className="block tabular-nums">{formatEur(d.total_gross_cents as Cents)}</span>
            {d.effective_status === 'partial' ? <span className="block text-xs text-fg-muted">{formatEur(d.open_cents as Cents)} offen</span> : null}
          </span>
          <StatusBadge status={d.effective_status} />
        </span>
      </button>
    </li>
  );
}
