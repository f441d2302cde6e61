// "Offene Posten": unpaid expenses with a due date by the server's day, each with
// "Bezahlt". Hidden when there are none.
import { useFrame } from '@/core/frame/frameContext';
import { today } from '@/shared/dates';
import { useErrorToast, useFeedback } from '@/shared/feedback/feedbackContext';
import { formatEur, type Cents } from '@/shared/money';
import { QueryState } from '@/shared/QueryState';
import { Button } from '@/shared/ui/Button';
import { dueText, type OpenItemRow } from './expenseRules';
import { useExpenseActions, useOpenItems } from './expensesApi';

export function OpenItems() {
  const { area } = useFrame();
  const open = useOpenItems(area);
  const actions = useExpenseActions(area);
  const feedback = useFeedback();
  const showError = useErrorToast();
  const pay = async (item: OpenItemRow) => {
    const ok = await feedback.confirm({
      title: 'Als bezahlt markieren?',
      message: `${item.supplier || item.description || 'Die Ausgabe'} über ${formatEur(item.gross_cents as Cents)} wird als heute bezahlt vermerkt. Der Zahlungstermin verschwindet damit aus dem Kalender.`,
      confirmLabel: 'Bezahlt',
    });
    if (!ok) return;
    try {
      await actions.markPaid(item.id, today());
      feedback.toast('Als bezahlt vermerkt.', 'success');
    } catch (e) {
      showError(e);
    }
  };
  if (open.data && open.data.length === 0) return null;
  return (
    <QueryState query={open} what="Offene Posten">
      {(rows) => {
        const sum = rows.reduce((s, r) => s + r.gross_cents, 0);
        const overdue = rows.filter((r) => r.tage_bis < 0).reduce((s, r) => s + r.gross_cents, 0);
        return (
          <section aria-label="Offene Posten" className="space-y-2 rounded-vk border border-line p-4">
            <h2 className="font-semibold">
              Offene Posten{' '}
              <span className="text-sm font-normal text-fg-muted">
                {rows.length} unbezahlt · {formatEur(sum as Cents)}
                {overdue ? ` · ${formatEur(overdue as Cents)} überfällig` : ''}
              </span>
            </h2>
            <ul className="divide-y divide-line">
              {rows.map((r) => (
                <li key={r.id} className="flex items-center justify-between gap-3 py-2 text-sm">
                  <span className="min-w-0 truncate">
                    {r.supplier || r.description || 'Ausgabe'}
                    {r.invoice_number ? ` · ${r.invoice_number}` : ''}
                  </span>
                  <span className={r.tage_bis < 0 ? 'font-bold text-danger' : 'text-fg-muted'}>{dueText(r.tage_bis)}</span>
                  <span className="tabular-nums">{formatEur(r.gross_cents as Cents)}</span>
                  <Button size="sm" onClick={() => void pay(r)}>
                    Bezahlt
                  </Button>
                </li>
              ))}
            </ul>
            <p className="text-xs text-fg-muted">
              Jede dieser Zahlungen steht als Termin im Kalender und meldet sich vorher. Sobald du sie als bezahlt markierst, verschwindet der Termin von selbst.
            </p>
          </section>
        );
      }}
    </QueryState>
  );
}
