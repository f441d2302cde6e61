// The §13b block: what was bought with reverse charge, what is owed for it and what
// is left as a real burden; then every single row with search, sort, sums, the
// cross-check against the summary and the CSV.
import { useState } from 'react';
import type { AreaRow } from '@/core/company/rows';
import { formatDate, type CivilDate } from '@/shared/dates';
import { cents, formatEur } from '@/shared/money';
import { usePref } from '@/shared/prefs/usePref';
import { burdenContradiction, listAgainstSummary } from './crossChecks';
import { CsvButton } from './csvButton';
import { firstDirection, matchesSearch, sortRows, type SortDir } from './rowSort';
import { TaxBlock, Warning } from './TaxBlock';
import { useReverseChargeRows, useReverseChargeSum, type RcRow } from './taxViewApi';

const kSources: Record<string, string> = { beleg: 'Beleg', kosten: 'Laufende Kosten', werbung: 'Werbekonto' };
const kColumns: [keyof RcRow, string][] = [
  ['tag', 'Tag'],
  ['quelle', 'Quelle'],
  ['gegenpartei', 'Gegenpartei'],
  ['netto_cents', 'Netto'],
  ['satz', 'Satz'],
  ['steuer_cents', 'Steuer'],
  ['vorsteuer_cents', 'Vorsteuer'],
  ['ustid', 'USt-IdNr.'],
  ['land', 'Land'],
];
const isField = (v: unknown): v is keyof RcRow => typeof v === 'string' && kColumns.some(([k]) => k === v);
const isDir = (v: unknown): v is SortDir => v === 'asc' || v === 'desc';

export function ReverseChargeBlock({ area, from, to }: { area: AreaRow; from: string; to: string }) {
  const sum = useReverseChargeSum(area, from, to);
  const rows = useReverseChargeRows(area, from, to);
  const [field, setField] = usePref<keyof RcRow>('gewinn.steuern.sortfeld', 'tag', isField);
  const [dir, setDir] = usePref<SortDir>('gewinn.steuern.richtung', 'desc', isDir);
  const [search, setSearch] = useState('');
  const period = `${formatDate(from as CivilDate)} bis ${formatDate(to as CivilDate)}`;
  return (
    <>
      <TaxBlock title="Steuerschuldnerschaft des Leistungsempfängers (§13b UStG)" lead={`Was du netto aus dem Ausland bezogen hast — und was du dem Finanzamt dafür schuldest. Zeitraum ${period}.`} what="Die §13b-Summe" query={sum}>
        {(s) =>
          s.posten === 0 ? (
            <p>Im Zeitraum {period} wurde nichts im Reverse-Charge-Verfahren bezogen. Das ist eine Aussage über den Zeitraum — über frühere sagt sie nichts.</p>
          ) : (
            <div className="space-y-2">
              <p>
                <span className={`text-xl font-semibold ${s.belastung_cents > 0 ? 'text-danger' : ''}`}>{formatEur(cents(s.belastung_cents))}</span>{' '}
                {s.belastung_cents > 0 ? 'Steuerschuld, die dich tatsächlich Geld kostet' : 'bleibt nach Abzug der Vorsteuer — angemeldet werden muss trotzdem beides'}
              </p>
              <p>
                {formatEur(cents(s.netto_cents))} netto in {s.posten} Posten, geschuldete Steuer {formatEur(cents(s.steuer_cents))}, davon als Vorsteuer abgezogen {formatEur(cents(s.vorsteuer_cents))}.{' '}
                {s.kleinunternehmer ? 'Als Kleinunternehmer schuldest du die Steuer, darfst sie aber nicht als Vorsteuer abziehen.' : '47 und 67 heben sich in der Zahllast auf — angemeldet werden müssen trotzdem beide.'}
              </p>
              {burdenContradiction(cents(s.belastung_cents), cents(s.steuer_cents), cents(s.vorsteuer_cents)) && <Warning>{burdenContradiction(cents(s.belastung_cents), cents(s.steuer_cents), cents(s.vorsteuer_cents))}</Warning>}
              {s.ohne_ustid > 0 && (
                <Warning>
                  {s.ohne_ustid === s.posten ? 'Bei keinem einzigen Posten ist die USt-IdNr. des Leistenden hinterlegt.' : `${s.ohne_ustid} von ${s.posten} Posten ohne USt-IdNr. des Leistenden.`} Ohne USt-IdNr. ist keine Zusammenfassende Meldung möglich. ({Math.round((s.ohne_ustid / s.posten) * 100)} %)
                </Warning>
              )}
              {s.ohne_land > 0 && <Warning>Ohne Land des Leistenden steht die Kennzahl nicht fest.</Warning>}
            </div>
          )
        }
      </TaxBlock>
      <TaxBlock title="Jeder einzelne Posten" what="Die Posten der Steuerschuldnerschaft (§ 13b)" query={rows}>
        {(all) => {
          const shown = sortRows(
            all.filter((r) => matchesSearch([r.gegenpartei, r.beleg, r.ustid, r.land, r.quelle, kSources[r.quelle], r.tag], search)),
            field,
            dir,
          );
          const tax = shown.reduce((t, r) => t + r.steuer_cents, 0);
          const asCost = shown.filter((r) => r.steuer_als_kosten_gebucht).reduce((t, r) => t + r.steuer_cents, 0);
          const check = sum.data ? listAgainstSummary(cents(tax), cents(sum.data.steuer_cents), search.trim() !== '') : null;
          if (all.length === 0) return <p>Keine Posten im Zeitraum.</p>;
          return (
            <div className="space-y-2">
              <div className="flex items-center gap-2">
                <input aria-label="Suche" value={search} onChange={(e) => setSearch(e.target.value)} placeholder="Suchen …" className="rounded-vk border border-line bg-surface px-2 py-1" />
                <span className="text-fg-muted">
                  {shown.length} von {all.length} Posten · {formatEur(cents(tax))} Steuer · {formatDate(from as CivilDate)} bis {formatDate(to as CivilDate)}
                </span>
                <CsvButton area={area} body={{ p_bericht: '13b', p_von: from, p_bis: to }} name={`13b-posten-${to}.csv`} />
              </div>
              {check && <Warning>{check}</Warning>}
              <table className="w-full text-left">
                <thead>
                  <tr className="border-b border-line text-fg-muted">
                    {kColumns.map(([k, label]) => (
                      <th key={k} className="cursor-pointer py-1 pr-2" onClick={() => (k === field ? setDir(dir === 'asc' ? 'desc' : 'asc') : (setField(k), setDir(firstDirection(all[0]?.[k]))))}>
                        {label}
                        {k === field ? (dir === 'asc' ? ' ▲' : ' ▼') : ''}
                      </th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {shown.map((r) => (
                    <tr key={`${r.quelle}-${r.quelle_id}`} className="border-b border-line/60">
                      <td className="py-1 pr-2">{formatDate(r.tag as CivilDate)}</td>
                      <td className="pr-2">{kSources[r.quelle] ?? r.quelle}</td>
                      <td className="pr-2">{r.gegenpartei || '(ohne Angabe)'}</td>
                      <td className="pr-2 tabular-nums">{formatEur(cents(r.netto_cents))}</td>
                      <td className="pr-2">{r.satz.replace('.', ',')} %</td>
                      <td className="pr-2 tabular-nums">{formatEur(cents(r.steuer_cents))}</td>
                      <td className="pr-2 tabular-nums">{formatEur(cents(r.vorsteuer_cents))}</td>
                      <td className="pr-2">{r.ustid}</td>
                      <td>{r.land}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
              <p className="text-fg-muted">Von der gezeigten Steuer sind {formatEur(cents(asCost))} heute in der Gewinnkette als Betriebskosten verbucht — das ist der Betrag, der als Steuerschuld bislang nirgends stand.</p>
            </div>
          );
        }}
      </TaxBlock>
    </>
  );
}
