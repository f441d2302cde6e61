// The intra-community acquisition (§1a) and the input-tax breakdown of the tax view.
import type { AreaRow } from '@/core/company/rows';
import { cents, formatEur } from '@/shared/money';
import { breakdownAgainstHead } from './crossChecks';
import { CsvButton } from './csvButton';
import { TaxBlock, Warning } from './TaxBlock';
import { useIgErwerbSum, useVorsteuer } from './taxViewApi';

const kRate: Record<string, string> = { '19': '19 % (Regelsteuersatz)', '7': '7 % (ermässigt)', anderer: 'Anderer Satz', ohne: 'Ohne Vorsteuer' };
const kOrigin: Record<string, string> = { wareneinkauf: 'Wareneinkauf', anlagegut: 'Anlagegut', kosten: 'Laufende Kosten', unbekannt: 'Ohne Konto' };

function Tile({ label, value, tone = '' }: { label: string; value: number; tone?: string }) {
  return (
    <div className="rounded-vk border border-line p-2">
      <p className="text-xs text-fg-muted">{label}</p>
      <p className={`font-semibold tabular-nums ${tone}`}>{formatEur(cents(value))}</p>
    </div>
  );
}

export function AcquisitionBlock({ area, from, to }: { area: AreaRow; from: string; to: string }) {
  const q = useIgErwerbSum(area, from, to);
  return (
    <TaxBlock title="Innergemeinschaftlicher Erwerb (§1a UStG)" what="Der innergemeinschaftliche Erwerb" query={q}>
      {(s) =>
        s.posten === 0 ? (
          <p>Im Zeitraum wurde nichts als innergemeinschaftlicher Erwerb erfasst. Das ist eine Aussage über die ERFASSUNG: Wer vorher im EU-Ausland Ware gekauft und sie nicht als Erwerb erfasst hat, findet sie nicht hier.</p>
        ) : (
          <div className="space-y-2">
            <div className="grid grid-cols-3 gap-2">
              <Tile label="Bemessungsgrundlage 19 % (KZ 89)" value={s.kz89_netto} />
              <Tile label="Bemessungsgrundlage 7 % (KZ 93)" value={s.kz93_netto} />
              <Tile label="Steuerfrei nach §4b (KZ 91)" value={s.kz91_netto} />
            </div>
            <p>
              Geschuldete Erwerbsteuer {formatEur(cents(s.steuer_cents))}, davon als Vorsteuer abziehbar (KZ 61) {formatEur(cents(s.vorsteuer_cents))} — es bleiben {formatEur(cents(s.steuer_cents - s.vorsteuer_cents))}
            </p>
            <p className="text-fg-muted">Der Satz 0 auf dem Beleg ist richtig: Der Lieferant weist keine Steuer aus, die Steuer entsteht erst bei dir.</p>
            {s.anderer_satz > 0 && <Warning>{s.anderer_satz} Posten mit einem anderen Satz als 19 oder 7 Prozent</Warning>}
            <CsvButton area={area} body={{ p_bericht: 'ig_erwerb', p_von: from, p_bis: to }} name={`ig-erwerb-${to}.csv`} />
          </div>
        )
      }
    </TaxBlock>
  );
}

export function InputTaxBlock({ area, from, to }: { area: AreaRow; from: string; to: string }) {
  const q = useVorsteuer(area, from, to);
  return (
    <TaxBlock title="Vorsteuer, aufgegliedert (Kennzahl 66)" what="Die Vorsteuer" query={q}>
      {({ head, rows }) => {
        const sumDeductible = rows.reduce((t, r) => t + r.abziehbar_cents, 0);
        const check = breakdownAgainstHead(cents(sumDeductible), cents(head.abziehbar_cents));
        const gaps: string[] = [];
        if (head.ohne_konto > 0) gaps.push(`${head.ohne_konto} von ${head.posten} Belegen haben kein Konto. Sie stehen unten gesondert und zählen nirgends still als Kosten.`);
        if (head.posten > 0 && head.posten_anlagegut === 0) gaps.push('Kein Beleg ist als Anlagegut erkennbar. Erkennbar ist das heute nur am Konto 0480 (GWG).');
        if (head.anderer_satz > 0) gaps.push(`${head.anderer_satz} Belege tragen weder 19 noch 7 Prozent. Prüfe, ob der Satz stimmt.`);
        return (
          <div className="space-y-2">
            <div className="grid grid-cols-3 gap-2">
              <Tile label="Vorsteuer gesamt" value={head.steuer_cents} />
              <Tile label="Abziehbar aus Rechnungen (KZ 66)" value={head.abziehbar_cents} />
              <Tile label="Nicht abziehbar" value={head.nicht_abziehbar_cents} tone={head.nicht_abziehbar_cents > 0 ? 'text-warning' : ''} />
            </div>
            <p className="text-fg-muted">Die Vorsteuer aus §13b (67) und aus dem Erwerb (61) ist hier nicht enthalten; sie steht in der Voranmeldung in ihren eigenen Kennzahlen.</p>
            <p>
              Aus {head.posten} Belegen. Davon sind {head.teilweise_abziehbar} nur teilweise abziehbar — {formatEur(cents(head.nicht_abziehbar_cents))} Steuer bleiben als echte Ausgabe stehen und gehören NICHT in die Voranmeldung.
            </p>
            {check && <Warning>{check}</Warning>}
            <table className="w-full text-left">
              <thead>
                <tr className="border-b border-line text-fg-muted">
                  <th className="py-1 pr-2">Steuersatz</th>
                  <th className="pr-2">Herkunft</th>
                  <th className="pr-2">Netto</th>
                  <th className="pr-2">Steuer</th>
                  <th className="pr-2">Abziehbar</th>
                  <th className="pr-2">Nicht abziehbar</th>
                  <th>Belege</th>
                </tr>
              </thead>
              <tbody>
                {rows.map((r) => (
                  <tr key={`${String(r.satz_gruppe)}-${String(r.herkunft)}`} className="border-b border-line/60">
                    <td className="py-1 pr-2">{kRate[String(r.satz_gruppe)] ?? String(r.satz_gruppe)}</td>
                    <td className="pr-2">{kOrigin[String(r.herkunft)] ?? String(r.herkunft)}</td>
                    <td className="pr-2 tabular-nums">{formatEur(cents(r.netto_cents))}</td>
                    <td className="pr-2 tabular-nums">{formatEur(cents(r.steuer_cents))}</td>
                    <td className="pr-2 tabular-nums">{formatEur(cents(r.abziehbar_cents))}</td>
                    <td className="pr-2 tabular-nums">{formatEur(cents(r.nicht_abziehbar_cents))}</td>
                    <td>{r.posten}</td>
                  </tr>
                ))}
              </tbody>
            </table>
            {gaps.length === 0 ? <p>Nichts Offenes: Jeder Beleg im Zeitraum hat ein Konto, jeder trägt 19 oder 7 Prozent.</p> : gaps.map((g) => <Warning key={g}>{g}</Warning>)}
            <CsvButton area={area} body={{ p_bericht: 'vorsteuer', p_von: from, p_bis: to }} name={`vorsteuer-${to}.csv`} />
          </div>
        );
      }}
    </TaxBlock>
  );
}
