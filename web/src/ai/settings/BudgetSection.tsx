// "Budget": this month's spend against the company's limit, and the form that sets it.
import { useState } from 'react';
import type { AreaRow } from '@/core/company/rows';
import { useErrorToast, useFeedback } from '@/shared/feedback/feedbackContext';
import { QueryState } from '@/shared/QueryState';
import { Button } from '@/shared/ui/Button';
import { Card } from '@/shared/ui/Card';
import { Input } from '@/shared/ui/Input';
import { clampWarnPercent, formatMicro, parseMonthlyLimit } from '../aiMoney';
import { setAiBudget, useAiBudget, useAiRefresh, type AiBudget } from './aiSettingsApi';

/** The status text of a budget. */
export function budgetStatus(b: Pick<AiBudget, 'monthly_limit_micro' | 'warn_at_percent' | 'hard_stop' | 'spend_micro'>): {
  lines: string[];
  percent: number;
  danger: boolean;
} {
  if (b.monthly_limit_micro === null) return { lines: ['Kein Limit gesetzt — es wird ausgegeben, was anfällt.'], percent: 0, danger: false };
  const percent = b.monthly_limit_micro === 0 ? 100 : Math.floor((b.spend_micro / b.monthly_limit_micro) * 100);
  if (b.spend_micro >= b.monthly_limit_micro)
    return {
      lines: [
        'Limit erreicht.',
        b.hard_stop ? 'Die KI ist gesperrt, bis du das Limit anhebst oder der Monat wechselt.' : 'Die harte Sperre ist aus — es wird weiter ausgegeben.',
      ],
      percent: 100,
      danger: true,
    };
  return { lines: [`${percent} % verbraucht · Warnung ab ${b.warn_at_percent} %`], percent, danger: percent >= b.warn_at_percent };
}

function BudgetForm({ area, budget, onSaved }: { area: AreaRow; budget: AiBudget; onSaved: () => void }) {
  const { toast } = useFeedback();
  const showError = useErrorToast();
  const initial = budget.monthly_limit_micro === null ? '' : (budget.monthly_limit_micro / 10_000).toLocaleString('de-DE', { useGrouping: false, maximumFractionDigits: 4 });
  const [limit, setLimit] = useState(initial);
  const [warn, setWarn] = useState(String(budget.warn_at_percent));
  const [hardStop, setHardStop] = useState(budget.hard_stop);
  const [busy, setBusy] = useState(false);
  const parsed = parseMonthlyLimit(limit);
  return (
    <form
      className="mt-4 grid gap-3 sm:max-w-md"
      onSubmit={async (e) => {
        e.preventDefault();
        if (!parsed.ok) return;
        setBusy(true);
        try {
          await setAiBudget(area, { micro: parsed.micro, warn: clampWarnPercent(Number(warn)), hardStop });
          toast('Budget gespeichert.', 'success');
          onSaved();
        } catch (err) {
          showError(err);
        } finally {
          setBusy(false);
        }
      }}
    >
      <label className="text-sm font-medium text-fg">
        Monatslimit
        <Input inputMode="decimal" placeholder="leer = kein Limit" value={limit} onChange={(e) => setLimit(e.target.value)} aria-invalid={!parsed.ok} />
        {!parsed.ok ? <span className="text-xs font-normal text-danger">{parsed.message}</span> : <span className="text-xs font-normal text-fg-muted">in Euro, leer = unbegrenzt</span>}
      </label>
      <label className="text-sm font-medium text-fg">
        Warnung ab
        <Input type="number" min={1} max={100} value={warn} onChange={(e) => setWarn(e.target.value)} onBlur={() => setWarn(String(clampWarnPercent(Number(warn))))} />
      </label>
      <label className="flex items-center gap-2 text-sm text-fg">
        <input type="checkbox" checked={hardStop} onChange={(e) => setHardStop(e.target.checked)} />
        Harte Sperre bei Erreichen
      </label>
      <div>
        <Button type="submit" disabled={!parsed.ok || busy} aria-busy={busy}>
          {busy ? 'Wird gespeichert…' : 'Budget speichern'}
        </Button>
      </div>
    </form>
  );
}

export function BudgetSection({ area }: { area: AreaRow }) {
  const budget = useAiBudget(area);
  const refresh = useAiRefresh(area);
  return (
    <Card title="Budget">
      <QueryState query={budget} what="KI-Budget" isEmpty={() => false}>
        {(b) => {
          const status = budgetStatus(b);
          return (
            <div>
              <p className="text-sm text-fg-muted">
                {b.fuer_unternehmen ? 'Schlüssel und Budget gelten für das ganze Unternehmen, über alle Bereiche.' : 'Das Budget gilt für diesen Bereich.'}
              </p>
              <p className="mt-2 text-lg font-medium text-fg" data-testid="ki-verbrauch-monat">
                {formatMicro(b.spend_micro)} {b.monthly_limit_micro !== null ? `von ${formatMicro(b.monthly_limit_micro)}` : ''}
              </p>
              {b.monthly_limit_micro !== null ? (
                <div className="mt-2 h-2 w-full rounded bg-subtle" aria-hidden>
                  <div className={`h-2 rounded ${status.danger ? 'bg-danger' : 'bg-accent'}`} style={{ width: `${Math.min(100, status.percent)}%` }} />
                </div>
              ) : null}
              {status.lines.map((l) => (
                <p key={l} className={`mt-1 text-sm ${status.danger ? 'text-danger' : 'text-fg-muted'}`}>
                  {l}
                </p>
              ))}
              {b.darf_aendern ? <BudgetForm key={`${b.monthly_limit_micro}/${b.warn_at_percent}/${b.hard_stop}`} area={area} budget={b} onSaved={refresh} /> : <p className="mt-3 text-xs text-fg-muted">Das Budget ändern darf, wer die Einstellungen des Unternehmens ändern darf.</p>}
            </div>
          );
        }}
      </QueryState>
    </Card>
  );
}
