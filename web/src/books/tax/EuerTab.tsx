// Tab "EÜR" of the reports view: income, expenses and profit of a year on a cash
// basis, the months as the server counted them (bars and the cumulative profit) and
// the expenses by line of the Anlage EÜR.
import { Download, Loader2 } from 'lucide-react';
import { useState } from 'react';
import { useFrame } from '@/core/frame/frameContext';
import { errorMessage } from '@/shared/backendError';
import { today } from '@/shared/dates';
import { useFeedback } from '@/shared/feedback/feedbackContext';
import { formatEur } from '@/shared/money';
import { Button } from '@/shared/ui/Button';
import type { EuerAnswer } from './strictRead';
import { saveTaxCsv, useEuer } from './taxApi';
import { TaxFailure } from './TaxFailure';

const kMonthShort = ['Jan', 'Feb', 'Mär', 'Apr', 'Mai', 'Jun', 'Jul', 'Aug', 'Sep', 'Okt', 'Nov', 'Dez'];
const kLineLabels: Record<string, string> = {
  '14': 'Betriebseinnahmen',
  '25': 'Fremdleistungen',
  '26': 'Waren, Rohstoffe, Hilfsstoffe',
  '32': 'Löhne und Gehälter',
  '35': 'Geringwertige Wirtschaftsgüter (GWG)',
  '38': 'Miete und Pacht',
  '44': 'Kfz-Kosten',
  '46': 'Werbekosten',
  '47': 'Reisekosten',
  '48': 'Bewirtungskosten (70 %)',
  '51': 'Übrige Betriebsausgaben',
};

export function EuerBody({ e, year }: { e: EuerAnswer; year: number }) {
  const peak = Math.max(1, ...e.monate.flatMap((m) => [Math.abs(m.einnahmen), Math.abs(m.ausgaben)]));
  const cumulative = e.monate.map((_, i) => e.monate.slice(0, i + 1).reduce((sum, m) => sum + m.gewinn, 0));
  const lines = Object.entries(e.ausgaben_nach_zeile).sort((a, b) => b[1] - a[1]);
  return (
    <div className="space-y-4 text-sm">
      <div className="grid grid-cols-3 gap-3">
        <Tile label="Betriebseinnahmen" value={formatEur(e.einnahmen)} />
        <Tile label="Betriebsausgaben" value={formatEur(e.ausgaben)} />
        <Tile label="Gewinn" value={formatEur(e.gewinn)} tone={e.gewinn >= 0 ? 'text-success' : 'text-danger'} />
      </div>
      {e.hinweis && <p className="text-fg-muted">{e.hinweis}</p>}
      <figure aria-label="Umsatz und Ausgaben je Monat">
        <figcaption className="font-medium">Umsatz und Ausgaben je Monat</figcaption>
        <div className="mt-2 flex h-32 items-end gap-1">
          {e.monate.map((m) => (
            <div key={m.monat} className="flex flex-1 flex-col items-center" title={`${kMonthShort[m.monat - 1]}: ${formatEur(m.einnahmen)} / ${formatEur(m.ausgaben)}`}>
              <div className="flex h-28 w-full items-end gap-px">
                <div className="flex-1 bg-accent" style={{ height: `${(Math.max(0, m.einnahmen) / peak) * 100}%` }} />
                <div className="flex-1 bg-danger/60" style={{ height: `${(Math.max(0, m.ausgaben) / peak) * 100}%` }} />
              </div>
              <span className="text-xs text-fg-muted">{kMonthShort[m.monat - 1]}</span>
            </div>
          ))}
        </div>
      </figure>
      <figure aria-label="Gewinnentwicklung (kumuliert)">
        <figcaption className="font-medium">Gewinnentwicklung (kumuliert)</figcaption>
        <CumulativeLine values={cumulative} />
        <p className="mt-1">
          Jahresende: <span className="font-medium">{formatEur(e.gewinn)}</span>
        </p>
      </figure>
      <h3 className="font-medium">Betriebsausgaben nach Zeile der Anlage EÜR</h3>
      {lines.length === 0 ? (
        <p className="text-fg-muted">Für {year} sind noch keine bestätigten Ausgaben erfasst.</p>
      ) : (
        <table className="w-full text-left">
          <tbody>
            {lines.map(([line, amount]) => (
              <tr key={line} className="border-b border-line/60">
                <td className="py-1 pr-2 tabular-nums">{line}</td>
                <td className="py-1 pr-2">{e.zeilen_text[line] ?? kLineLabels[line] ?? 'Übrige Betriebsausgaben'}</td>
                <td className="py-1 text-right tabular-nums">{formatEur(amount)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}

/** The cumulative profit as a line over the twelve months, zero marked. */
function CumulativeLine({ values }: { values: number[] }) {
  const low = Math.min(0, ...values);
  const high = Math.max(0, ...values);
  const span = high - low || 1;
  const y = (v: number) => 4 + ((high - v) / span) * 72;
  const points = values.map((v, i) => `${(i + 0.5) * (600 / 12)},${y(v)}`).join(' ');
  return (
    <svg viewBox="0 0 600 80" preserveAspectRatio="none" className="mt-1 h-20 w-full" role="img" aria-label="Kumulierter Gewinn je Monat">
      <line x1="0" x2="600" y1={y(0)} y2={y(0)} className="stroke-line" strokeDasharray="4 4" />
      <polyline points={points} fill="none" className={(values[values.length - 1] ?? 0) >= 0 ? 'stroke-success' : 'stroke-danger'} strokeWidth="2" vectorEffect="non-scaling-stroke" />
    </svg>
  );
}

function Tile({ label, value, tone = '' }: { label: string; value: string; tone?: string }) {
  return (
    <div className="rounded-vk border border-line p-3">
      <p className="text-xs text-fg-muted">{label}</p>
      <p className={`text-lg font-semibold tabular-nums ${tone}`}>{value}</p>
    </div>
  );
}

export function EuerTab() {
  const { area } = useFrame();
  const feedback = useFeedback();
  const thisYear = Number(today().slice(0, 4));
  const [year, setYear] = useState(thisYear);
  const q = useEuer(area, year);
  const [saving, setSaving] = useState(false);
  const download = async () => {
    setSaving(true);
    try {
      await saveTaxCsv(area, { p_bericht: 'euer', p_year: year }, `euer-${year}.csv`);
    } catch (err) {
      feedback.toast(errorMessage(err), 'danger');
    } finally {
      setSaving(false);
    }
  };
  return (
    <section aria-label="EÜR" className="space-y-4">
      <div className="flex items-center gap-2">
        <select aria-label="Jahr" value={year} onChange={(ev) => setYear(Number(ev.target.value))} className="rounded-vk border border-line bg-surface px-2 py-1 text-sm">
          {[thisYear + 1, thisYear, thisYear - 1, thisYear - 2, thisYear - 3].map((y) => (
            <option key={y} value={y}>
              {y}
            </option>
          ))}
        </select>
        <Button onClick={download} disabled={saving || !q.data}>
          {saving ? <Loader2 size={14} className="animate-spin" aria-hidden /> : <Download size={14} aria-hidden />} CSV
        </Button>
      </div>
      {q.error ? (
        <TaxFailure what="EÜR" error={q.error} onRetry={() => void q.refetch()} />
      ) : !q.data ? (
        <p role="status" aria-busy="true" className="flex items-center gap-2 text-sm text-fg-muted">
          <Loader2 size={16} className="animate-spin" aria-hidden /> Die EÜR wird berechnet …
        </p>
      ) : (
        <EuerBody e={q.data} year={year} />
      )}
    </section>
  );
}
