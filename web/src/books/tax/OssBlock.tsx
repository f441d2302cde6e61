// The OSS return of a quarter and the delivery threshold: sales are classified on the
// server; here they are summed per country and rate, unclear sales listed apart.
import type { AreaRow } from '@/core/company/rows';
import { cents, formatEur } from '@/shared/money';
import { usePref } from '@/shared/prefs/usePref';
import { CsvButton } from './csvButton';
import { TaxBlock, Warning } from './TaxBlock';
import { useOss } from './taxViewApi';

const kThreshold = 1_000_000;
const kDeadlines = ['30. April', '31. Juli', '31. Oktober', '31. Januar'];

/** Share of the 10,000 € threshold, its traffic light and message. */
export function thresholdState(net: number, previous: number) {
  const share = (net / kThreshold) * 100;
  const prevShare = (previous / kThreshold) * 100;
  const exceeded = net > kThreshold;
  const light = exceeded || previous > kThreshold ? 'rot' : share >= 80 || prevShare >= 80 ? 'gelb' : 'gruen';
  const rest = Math.max(0, kThreshold - net);
  const message = exceeded
    ? 'Die Lieferschwelle von 10.000 € ist überschritten. Ab dem Umsatz, der sie überschreitet, gilt der Steuersatz des Empfängerlands — die Registrierung zum OSS beim BZSt ist erforderlich.'
    : share >= 80
      ? `${Math.round(share)} % der Lieferschwelle erreicht (noch ${formatEur(cents(rest))}). Die Umstellung auf OSS rechtzeitig mit dem Steuerberater vorbereiten.`
      : null;
  return { share, prevShare, exceeded, light, message };
}

const isYear = (v: unknown): v is number => typeof v === 'number' && v >= 2000 && v <= 2100;
const isQuarter = (v: unknown): v is number => v === 1 || v === 2 || v === 3 || v === 4;

export function OssBlock({ area, endDate }: { area: AreaRow; endDate: string }) {
  const [y0 = 2000, m0 = 1] = endDate.split('-').map(Number);
  const [year, setYear] = usePref<number>('gewinn.steuern.oss.jahr', y0, isYear);
  const [quarter, setQuarter] = usePref<number>('gewinn.steuern.oss.quartal', Math.ceil(m0 / 3), isQuarter);
  const q = useOss(area, year, quarter);
  return (
    <TaxBlock title="One-Stop-Shop (OSS) — Quartalsmeldung" lead={`Fernverkäufe an Privatkunden im EU-Ausland, je Empfängerland und Satz. Q${quarter}/${year} — abzugeben bis ${kDeadlines[quarter - 1]}${quarter === 4 ? ` ${year + 1}` : ` ${year}`}.`} what="Die OSS-Meldung" query={q}>
      {({ company, rows, threshold }) => {
        if (!company) return <p>Diesem Bereich ist kein Unternehmen zugeordnet — die Besteuerungsart steht am Unternehmen.</p>;
        const pick = (
          <div className="flex gap-2">
            <input aria-label="OSS-Jahr" type="number" min={2000} max={2100} value={year} onChange={(e) => isYear(Number(e.target.value)) && setYear(Number(e.target.value))} className="w-24 rounded-vk border border-line bg-surface px-2 py-1" />
            <select aria-label="OSS-Quartal" value={quarter} onChange={(e) => setQuarter(Number(e.target.value))} className="rounded-vk border border-line bg-surface px-2 py-1">
              {[1, 2, 3, 4].map((n) => (
                <option key={n} value={n}>
                  Q{n}
                </option>
              ))}
            </select>
          </div>
        );
        const t = threshold ? thresholdState(threshold.netto_cents, threshold.vorjahr_netto_cents) : null;
        const thresholdBlock = t && !(company.oss_aktiv && !company.small_business && t.exceeded) && (
          <div className="space-y-1" data-ampel={t.light}>
            <p className="font-medium">Lieferschwelle {year} (§ 3c Abs. 4 UStG)</p>
            <p>
              {formatEur(cents(threshold!.netto_cents))} von 10.000,00 € — {t.share.toFixed(1).replace('.', ',')} %
            </p>
            <div className="h-2 w-full rounded bg-subtle">
              <div className={`h-2 rounded ${t.light === 'rot' ? 'bg-danger' : t.light === 'gelb' ? 'bg-warning' : 'bg-success'}`} style={{ width: `${Math.min(100, t.share)}%` }} />
            </div>
            <p className="text-fg-muted">Vorjahr: {t.prevShare.toFixed(1).replace('.', ',')} % der Schwelle. ⚠️ Die Schwelle gilt für das laufende UND das vorangegangene Kalenderjahr — wer nur das laufende ansieht, ist im Januar zu Recht unbesorgt und trotzdem seit dem 1. Januar verpflichtet.</p>
            {t.message && <Warning>{t.message}</Warning>}
            {threshold!.ohne_land > 0 && <Warning>{threshold!.ohne_land} Verkäufe im Jahr haben kein auswertbares Empfängerland und fehlen in dieser Summe. Der Stand ist damit zu NIEDRIG gemessen — bei einer Schwelle die gefährliche Richtung.</Warning>}
          </div>
        );
        if (company.small_business)
          return (
            <div className="space-y-2">
              {pick}
              <p className="font-medium">Als Kleinunternehmer meldest du nichts über OSS</p>
              <p>Ohne ausgewiesene Umsatzsteuer gibt es keine Steuer eines anderen EU-Staats, die über den OSS abzuführen wäre.</p>
              {thresholdBlock}
            </div>
          );
        if (!company.oss_aktiv)
          return (
            <div className="space-y-2">
              {pick}
              <p className="font-medium">Der One-Stop-Shop ist für diesen Bereich nicht aktiv</p>
              <p>Bis zur Lieferschwelle von 10.000 € (§ 3c Abs. 4 UStG) gilt der deutsche Steuersatz. Wer über den OSS meldet, setzt „oss_aktiv" am Unternehmen.</p>
              {thresholdBlock}
            </div>
          );
        const oss = rows.filter((r) => r.oss_klasse === 'oss');
        const unclear = rows.filter((r) => r.oss_klasse === 'unklar');
        const groups = new Map<string, { land: string; satz: string; n: number; net: number; tax: number }>();
        for (const r of oss) {
          const key = `${String(r.land)}|${String(r.satz_prozent ?? '-1')}`;
          const g = groups.get(key) ?? { land: String(r.land), satz: r.satz_prozent === null || r.satz_prozent === undefined ? 'ohne hinterlegten Satz' : `${String(r.satz_prozent).replace('.', ',')} %`, n: 0, net: 0, tax: 0 };
          g.n += 1;
          g.net += r.netto_cents;
          g.tax += r.steuer_cents;
          groups.set(key, g);
        }
        const list = [...groups.values()].sort((a, b) => a.land.localeCompare(b.land) || a.satz.localeCompare(b.satz));
        const net = list.reduce((s, g) => s + g.net, 0);
        const tax = list.reduce((s, g) => s + g.tax, 0);
        return (
          <div className="space-y-2">
            {pick}
            {rows.length === 0 ? (
              <p>
                Im Quartal {quarter}/{year} liegt kein einziger Verkauf vor — weder im Inland noch im EU-Ausland. Das ist eine Aussage über die erfassten Verkäufe, nicht über die Meldepflicht.
              </p>
            ) : oss.length === 0 ? (
              <p className="font-medium">
                Für Q{quarter}/{year} ist nichts über den OSS zu melden
              </p>
            ) : (
              <table className="w-full text-left">
                <thead>
                  <tr className="border-b border-line text-fg-muted">
                    <th className="py-1 pr-2">Verbrauchsmitgliedstaat</th>
                    <th className="pr-2">Steuersatz</th>
                    <th className="pr-2">Vorgänge</th>
                    <th className="pr-2">Bemessungsgrundlage</th>
                    <th>Steuer</th>
                  </tr>
                </thead>
                <tbody>
                  {list.map((g) => (
                    <tr key={`${g.land}${g.satz}`} className="border-b border-line/60">
                      <td className="py-1 pr-2">{g.land}</td>
                      <td className="pr-2">{g.satz}</td>
                      <td className="pr-2">{g.n}</td>
                      <td className="pr-2 tabular-nums">{formatEur(cents(g.net))}</td>
                      <td className="tabular-nums">{formatEur(cents(g.tax))}</td>
                    </tr>
                  ))}
                  <tr>
                    <td className="py-1 pr-2 font-medium">Summe</td>
                    <td />
                    <td />
                    <td className="pr-2 tabular-nums">{formatEur(cents(net))}</td>
                    <td className="tabular-nums">{formatEur(cents(tax))}</td>
                  </tr>
                </tbody>
              </table>
            )}
            {[...new Set(oss.map((r) => r.hinweis).filter((h): h is string => typeof h === 'string' && h !== ''))].map((h) => (
              <p key={h} className="text-fg-muted">
                {h}
              </p>
            ))}
            {unclear.length > 0 && (
              <Warning>
                {unclear.length} Vorgänge konnten nicht eingeordnet werden ({formatEur(cents(unclear.reduce((s, r) => s + r.netto_cents, 0)))} netto). Sie sind in KEINER Summe oben enthalten. Sie stillschweigend dem Inland zuzuschlagen wäre die bequeme Variante — und ergäbe eine falsche Zahllast, die niemandem auffällt.
                <ul className="mt-1">
                  {unclear.slice(0, 20).map((r) => (
                    <li key={`${String(r.beleg_id)}-${String(r.position)}`}>
                      {String(r.beleg_nummer ?? '') || '(ohne Nummer)'} · {String(r.tag)} · {String(r.land_roh ?? '')} · {typeof r.hinweis === 'string' && r.hinweis ? r.hinweis : 'Ohne Angabe des Empfängerlands nicht bestimmbar.'}
                    </li>
                  ))}
                </ul>
                {unclear.length > 20 && <span>… und {unclear.length - 20} weitere. Alle stehen in der CSV-Datei.</span>}
              </Warning>
            )}
            {(oss.length > 0 || unclear.length > 0) && <CsvButton area={area} body={{ p_bericht: 'oss', p_workspace: area.id, p_jahr: year, p_quartal: quarter }} name={`oss-meldung-${year}-Q${quarter}.csv`} />}
            {thresholdBlock}
          </div>
        );
      }}
    </TaxBlock>
  );
}
