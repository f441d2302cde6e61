// "Verbrauch": tiles, breakdowns by function and model, and the last failures of the
// chosen period. The figures come summed from the server, over every call.
import type { AreaRow } from '@/core/company/rows';
import { usePref } from '@/shared/prefs/usePref';
import { QueryState } from '@/shared/QueryState';
import { Card } from '@/shared/ui/Card';
import { Select } from '@/shared/ui/Select';
import { formatMicro } from '../aiMoney';
import { dataAreaLabel } from '../providers';
import { useAiUsage, type AiUsage, type UsagePeriod } from './aiSettingsApi';

const kPeriods: ReadonlyArray<{ value: UsagePeriod; label: string }> = [
  { value: 'month', label: 'Dieser Monat' },
  { value: '7d', label: 'Letzte 7 Tage' },
  { value: '30d', label: 'Letzte 30 Tage' },
];
const isPeriod = (v: unknown): v is UsagePeriod => v === 'month' || v === '7d' || v === '30d';
const grouping = new Intl.NumberFormat('de-DE');

/** "12,5 %" with one decimal. */
export function failureRate(u: Pick<AiUsage, 'aufrufe' | 'fehlgeschlagen'>): number {
  return u.aufrufe === 0 ? 0 : Math.round((u.fehlgeschlagen / u.aufrufe) * 1000) / 10;
}

function Tile({ title, value, note, highlight }: { title: string; value: string; note?: string; highlight?: boolean }) {
  return (
    <div className={`rounded-vk border p-3 ${highlight ? 'border-danger/40 bg-danger-soft' : 'border-line'}`}>
      <p className="text-xs text-fg-muted">{title}</p>
      <p className="text-lg font-medium text-fg">{value}</p>
      {note ? <p className="text-xs text-fg-muted">{note}</p> : null}
    </div>
  );
}

function Breakdown({ title, rows, label }: { title: string; rows: AiUsage['nach_modell']; label: (k: string) => string }) {
  return (
    <div>
      <p className="text-sm font-medium text-fg">{title}</p>
      <ul className="mt-1 text-sm">
        {rows.map((r) => (
          <li key={r.schluessel} className="flex justify-between gap-2">
            <span>{r.schluessel ? label(r.schluessel) : 'unbekannt'}</span>
            <span className="text-fg-muted">
              {formatMicro(r.kosten_micro)} · {grouping.format(r.aufrufe)}
            </span>
          </li>
        ))}
      </ul>
    </div>
  );
}

export function UsageSection({ area }: { area: AreaRow }) {
  const [period, setPeriod] = usePref<UsagePeriod>('ai.usage.period', 'month', isPeriod);
  const usage = useAiUsage(area, period);
  return (
    <Card title="Verbrauch">
      <div className="mb-3 max-w-xs">
        <Select aria-label="Zeitraum" value={period} onChange={(v) => setPeriod(v as UsagePeriod)} options={kPeriods} />
      </div>
      <QueryState query={usage} what="KI-Verbrauch" empty="In diesem Zeitraum wurde die KI nicht genutzt." isEmpty={(u) => u.aufrufe === 0}>
        {(u) => {
          const rate = failureRate(u);
          return (
            <div className="grid gap-4">
              <div className="grid gap-2 sm:grid-cols-4">
                <Tile title="Kosten" value={(u.geschaetzt ? 'ca. ' : '') + formatMicro(u.kosten_micro)} />
                <Tile title="Aufrufe" value={grouping.format(u.aufrufe)} />
                <Tile title="Token" value={`${grouping.format(u.tokens_in)} rein · ${grouping.format(u.tokens_out)} raus`} />
                <Tile
                  title="Fehlerquote"
                  value={`${rate.toLocaleString('de-DE', { minimumFractionDigits: 1, maximumFractionDigits: 1 })} %`}
                  note={u.fehlgeschlagen > 0 ? `${grouping.format(u.fehlgeschlagen)} fehlgeschlagen` : 'alles durchgelaufen'}
                  highlight={rate > 10}
                />
              </div>
              <div className="grid gap-4 sm:grid-cols-2">
                <Breakdown title="Nach Funktion" rows={u.nach_funktion} label={dataAreaLabel} />
                <Breakdown title="Nach Modell" rows={u.nach_modell} label={(k) => k} />
              </div>
              {u.letzte_fehler.length > 0 ? (
                <div>
                  <p className="text-sm font-medium text-fg">Letzte Fehler</p>
                  <ul className="mt-1 grid gap-1 text-sm">
                    {u.letzte_fehler.map((f) => (
                      <li key={f.created_at + f.error} className="text-fg-muted">
                        {new Date(f.created_at).toLocaleString('de-DE')} · {dataAreaLabel(f.module)} / {f.task}: {f.error}
                      </li>
                    ))}
                  </ul>
                </div>
              ) : null}
            </div>
          );
        }}
      </QueryState>
    </Card>
  );
}
