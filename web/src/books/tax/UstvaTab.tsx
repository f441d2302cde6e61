// Tab "Umsatzsteuer" of the reports view: the compact VAT return of a month or quarter.
// A Kleinunternehmer without §13b or acquisition items files nothing; with such items
// he owes that tax and sees the payable amount like everybody else.
import { ChevronLeft, ChevronRight, Download, Loader2 } from 'lucide-react';
import { useState } from 'react';
import { useFrame } from '@/core/frame/frameContext';
import { errorMessage } from '@/shared/backendError';
import { today } from '@/shared/dates';
import { useFeedback } from '@/shared/feedback/feedbackContext';
import { formatEur, cents } from '@/shared/money';
import { usePref } from '@/shared/prefs/usePref';
import { Button } from '@/shared/ui/Button';
import { compactRows } from './kennzahlen';
import { periodLabel, periodRange, previousMonth, stepPeriod, switchMode, type Period, type PeriodMode } from './periods';
import type { UstvaAnswer } from './strictRead';
import { saveTaxCsv, useUstva } from './taxApi';
import { TaxFailure } from './TaxFailure';

const isMode = (v: unknown): v is PeriodMode => v === 'month' || v === 'quarter';

export function UstvaSummary({ u }: { u: UstvaAnswer }) {
  const owesReverseCharge = Object.keys(u.kennzahlen).length > 0;
  if (u.small_business && !owesReverseCharge) {
    return (
      <div className="rounded-vk border border-line bg-subtle p-4 text-sm">
        <p className="font-medium">Keine Umsatzsteuervoranmeldung nötig</p>
        <p className="mt-1">{u.note || 'Als Kleinunternehmer (§19 UStG) gibst du keine Umsatzsteuervoranmeldung ab.'}</p>
        <p className="mt-1 text-fg-muted">
          Du weist keine Umsatzsteuer aus und ziehst im Gegenzug keine Vorsteuer. Deine Ausgaben zählen deshalb brutto — die EÜR zeigt das entsprechend an.
        </p>
      </div>
    );
  }
  const refund = u.zahllast < 0;
  return (
    <div className="space-y-3 text-sm">
      {u.small_business && (
        <p className="rounded-vk border border-warning/40 bg-warning-soft p-3">
          Für das, was du BEZIEHST, gilt §19 nicht. Für diesen Zeitraum schuldest du §13b- oder Erwerbsteuer und gibst dafür eine Voranmeldung ab.
        </p>
      )}
      <p>
        <span className={`text-2xl font-semibold ${refund ? 'text-success' : ''}`}>{formatEur(cents(Math.abs(u.zahllast)))}</span>{' '}
        {refund ? 'bekommst du vom Finanzamt zurück' : 'musst du ans Finanzamt überweisen'}
      </p>
      <p>
        {formatEur(u.umsatzsteuer)} eingenommene Umsatzsteuer − {formatEur(u.vorsteuer)} gezahlte Vorsteuer.{' '}
        {u.taxation === 'actual' ? 'Ist-Versteuerung: Es zählt, wann bezahlt wurde.' : 'Soll-Versteuerung: Es zählt das Rechnungsdatum, nicht der Zahlungseingang.'}
      </p>
      <table className="w-full text-left">
        <thead>
          <tr className="border-b border-line text-fg-muted">
            <th className="py-1 pr-2">Kennzahl</th>
            <th className="py-1 pr-2">Bezeichnung</th>
            <th className="py-1 text-right">Betrag</th>
          </tr>
        </thead>
        <tbody>
          {compactRows(u.kennzahlen).map((r) => (
            <tr key={r.kz} className="border-b border-line/60" data-kz={r.kz}>
              <td className="py-1 pr-2 tabular-nums">{r.kz}</td>
              <td className="py-1 pr-2">
                {r.label}
                {!r.known && <span className="block text-xs text-warning">Diese Kennzahl liefert die Datenbank, dieses Modul kennt sie noch nicht. Nicht ignorieren — sie gehört in die Anmeldung.</span>}
              </td>
              <td className="whitespace-nowrap py-1 text-right tabular-nums">{formatEur(r.cents)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <p className="text-fg-muted">Diese Zahlen sind eine Vorbereitung, keine Abgabe. Übertragen wird die Voranmeldung über ELSTER — Frist ist der 10. des Folgemonats (mit Dauerfristverlängerung ein Monat später).</p>
    </div>
  );
}

export function UstvaTab() {
  const { area } = useFrame();
  const feedback = useFeedback();
  const [mode, setMode] = usePref<PeriodMode>('reports.ustva.mode', 'month', isMode);
  const [period, setPeriod] = useState<Period>(() => previousMonth(today(), mode));
  const shown = period.mode === mode ? period : switchMode(period, mode);
  const { from, to } = periodRange(shown);
  const q = useUstva(area, from, to);
  const [saving, setSaving] = useState(false);
  const thisYear = Number(today().slice(0, 4));
  const years = [thisYear + 1, thisYear, thisYear - 1, thisYear - 2, thisYear - 3];

  const download = async () => {
    setSaving(true);
    try {
      await saveTaxCsv(area, { p_bericht: 'ustva_kompakt', p_from: from, p_to: to }, `ustva-${from}-${to}.csv`);
    } catch (e) {
      feedback.toast(errorMessage(e), 'danger');
    } finally {
      setSaving(false);
    }
  };

  return (
    <section aria-label="Umsatzsteuer" className="space-y-4">
      <div className="flex flex-wrap items-center gap-2">
        <select aria-label="Art" value={mode} onChange={(e) => { setMode(e.target.value as PeriodMode); setPeriod(switchMode(shown, e.target.value as PeriodMode)); }} className="rounded-vk border border-line bg-surface px-2 py-1 text-sm">
          <option value="month">Monat</option>
          <option value="quarter">Quartal</option>
        </select>
        <Button variant="ghost" aria-label="Vorheriger Zeitraum" title="Vorheriger Zeitraum" onClick={() => setPeriod(stepPeriod(shown, -1))}>
          <ChevronLeft size={16} aria-hidden />
        </Button>
        <span className="min-w-40 text-center font-medium">{periodLabel(shown)}</span>
        <Button variant="ghost" aria-label="Nächster Zeitraum" title="Nächster Zeitraum" onClick={() => setPeriod(stepPeriod(shown, 1))}>
          <ChevronRight size={16} aria-hidden />
        </Button>
        <select aria-label="Jahr" value={shown.year} onChange={(e) => setPeriod({ ...shown, year: Number(e.target.value) })} className="rounded-vk border border-line bg-surface px-2 py-1 text-sm">
          {years.map((y) => (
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
        <TaxFailure what="Umsatzsteuervoranmeldung" error={q.error} onRetry={() => void q.refetch()} />
      ) : !q.data ? (
        <p role="status" aria-busy="true" className="flex items-center gap-2 text-sm text-fg-muted">
          <Loader2 size={16} className="animate-spin" aria-hidden /> Die Umsatzsteuervoranmeldung wird berechnet …
        </p>
      ) : (
        <UstvaSummary u={q.data} />
      )}
    </section>
  );
}
