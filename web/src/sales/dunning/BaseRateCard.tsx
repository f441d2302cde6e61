// "Basiszinssatz (§ 247 BGB)": the rates newest first, the half-years still missing, and
// "Stand eintragen" for the installation owner (the server decides who may).
import type { AreaRow } from '@/core/company/rows';
import { errorMessage } from '@/shared/backendError';
import { useFeedback } from '@/shared/feedback/feedbackContext';
import { QueryState } from '@/shared/QueryState';
import { Button } from '@/shared/ui/Button';
import { Card } from '@/shared/ui/Card';
import { formatDate, parseCivilDate, parseGermanDate, today } from '@/shared/dates';
import { parseRate, showRate } from './dunningRules';
import { useBaseRateGaps, useBaseRates, useDunningActions } from './dunningApi';

export function BaseRateCard({ area }: { area: AreaRow }) {
  const rates = useBaseRates(area);
  const gaps = useBaseRateGaps(area);
  const actions = useDunningActions(area);
  const { prompt, toast } = useFeedback();
  const enter = async () => {
    const first = gaps.data?.[0] ?? null;
    const when = await prompt({
      title: 'Stand eintragen',
      message: 'Ab wann gilt der Satz?',
      label: 'Gültig ab (TT.MM.JJJJ)',
      defaultValue: formatDate(first ?? today()),
      validate: (v: string) => (parseGermanDate(v) ?? parseCivilDate(v) ? null : 'Bitte ein Datum wie 01.07.2025 eingeben.'),
    });
    if (when === null || when === undefined) return;
    const rate = await prompt({
      title: 'Stand eintragen',
      message: 'Die aktuellen Werte stehen bei der Deutschen Bundesbank.',
      label: 'Satz in % p. a.',
      validate: (v: string) => (v.trim() && parseRate(v) !== null ? null : 'Bitte eine Zahl mit höchstens drei Nachkommastellen eingeben.'),
    });
    if (rate === null || rate === undefined) return;
    try {
      await actions.saveBaseRate((parseGermanDate(when) ?? parseCivilDate(when))!, parseRate(rate)!);
      toast('Basiszinssatz gespeichert.', 'success');
    } catch (e) {
      toast(errorMessage(e), 'danger');
    }
  };
  return (
    <Card title="Basiszinssatz (§ 247 BGB)">
      {gaps.data?.length ? (
        <p className="mb-3 text-sm text-warning">
          Es fehlen die Stände zum {gaps.data.map((d) => formatDate(d)).join(', ')}. Bis dahin rechnen Mahnungen mit dem letzten bekannten Satz. Die aktuellen Werte stehen bei der Deutschen Bundesbank — sie werden hier bewusst nicht geschätzt.
        </p>
      ) : null}
      <QueryState query={rates} what="Basiszinssätze" empty="Noch kein Basiszinssatz eingetragen.">
        {(list) => (
          <ul className="max-h-64 divide-y divide-line overflow-auto text-sm">
            {list.map((r, i) => (
              <li key={r.valid_from} className="flex justify-between gap-3 py-1">
                <span>
                  ab {formatDate(r.valid_from)}
                  {i === 0 ? <span className="ml-2 rounded bg-subtle px-1 text-xs">gilt aktuell</span> : null}
                </span>
                <span>{showRate(r.rate_percent)} %</span>
                <span className="text-fg-muted">{r.note?.trim() || '—'}</span>
              </li>
            ))}
          </ul>
        )}
      </QueryState>
      <Button className="mt-3" size="sm" onClick={() => void enter()}>
        Stand eintragen
      </Button>
    </Card>
  );
}
