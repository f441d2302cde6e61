// The full VAT return of the tax view: every Kennzahl with the form's wording, grouped,
// the notes to enter by hand and what the program does not capture.
import type { AreaRow } from '@/core/company/rows';
import { cents, formatEur } from '@/shared/money';
import { usePref } from '@/shared/prefs/usePref';
import { CsvButton } from './csvButton';
import { kKennzahlen } from './kennzahlen';
import { periodChoices, periodKey, periodLabel, periodRange } from './periodChoice';
import type { PeriodMode } from './periods';
import type { TaxNote } from './strictRead';
import { TaxBlock, Warning } from './TaxBlock';
import { useTaxUstva } from './taxViewApi';

const isArt = (v: unknown): v is PeriodMode => v === 'month' || v === 'quarter';
const kTaxFields = new Set(['36', '47', '85', '98', '66', '61', '67']);
const kLabels = new Map(kKennzahlen);
const kGroups: [string, string[]][] = [
  ['Eigene steuerpflichtige Umsätze', ['81', '86', '35', '36']],
  ['Steuerfrei und nicht steuerbar', ['41', '43', '48', '21', '45']],
  ['Eigene Rechnungen mit §13b-Übergang', ['60']],
  ['Innergemeinschaftlicher Erwerb (§1a) — Eingangsseite', ['89', '93', '95', '98', '91']],
  ['Bezogene Leistungen (§13b) — Eingangsseite', ['46', '47', '84', '85']],
  ['Vorsteuer', ['66', '61', '67']],
];
const groupOf = (kz: string) => kGroups.find(([, list]) => list.includes(kz))?.[0] ?? 'Ohne Zuordnung — diesem Modul unbekannt';

function NoteLine({ n, byHand }: { n: TaxNote; byHand: boolean }) {
  const head = byHand ? `Kennzahl ${n.kennzahlen.join(' und ')}: von Hand einzutragen` : `Kennzahl ${n.kennzahlen.join(', ')}: im Programm nicht erfasst`;
  return (
    <li>
      <span className="font-medium">
        {head}
        {n.posten > 0 && ` · ${n.posten} Posten`}
        {n.netto_cents > 0 && ` · ${formatEur(n.netto_cents)} netto`}
      </span>
      <span className="block text-fg-muted">{n.grund}</span>
      {n.posten === 0 && <span className="block text-fg-muted">Betrifft dich heute nicht — der Hinweis steht trotzdem, weil er beim ersten Fall sonst niemandem auffiele.</span>}
    </li>
  );
}

export function FullUstvaBlock({ area, endDate }: { area: AreaRow; endDate: string }) {
  const [art, setArt] = usePref<PeriodMode>('gewinn.steuern.ustva.art', 'month', isArt);
  const choices = periodChoices(endDate, art);
  const [start, setStart] = usePref<string>('gewinn.steuern.ustva.zeitraum', '', (v): v is string => typeof v === 'string');
  const period = choices.find((p) => periodKey(p) === start) ?? choices[0]!;
  const { from, to } = periodRange(period);
  const q = useTaxUstva(area, from, to);
  return (
    <TaxBlock title="Umsatzsteuervoranmeldung" lead={<>Alle Kennzahlen mit ihren amtlichen Bezeichnungen. {periodLabel(period)}. Abzugeben bis zum 10. des Folgemonats, mit Dauerfristverlängerung einen Monat später. Welche der beiden für dich gilt, steht nicht im Programm — deshalb steht hier kein Datum.</>} what="Die Umsatzsteuervoranmeldung" query={q}>
      {(u) => {
        const kz = Object.keys(u.kennzahlen);
        const known = kKennzahlen.map(([k]) => k).filter((k) => k in u.kennzahlen);
        const unknown = kz.filter((k) => !kLabels.has(k)).sort();
        const owes = kz.length > 0;
        return (
          <div className="space-y-2">
            <div className="flex flex-wrap gap-2">
              <select aria-label="Art der Voranmeldung" value={art} onChange={(e) => setArt(e.target.value as PeriodMode)} className="rounded-vk border border-line bg-surface px-2 py-1">
                <option value="month">Monatlich</option>
                <option value="quarter">Vierteljährlich</option>
              </select>
              <select aria-label="Zeitraum der Voranmeldung" value={periodKey(period)} onChange={(e) => setStart(e.target.value)} className="rounded-vk border border-line bg-surface px-2 py-1">
                {choices.map((p) => (
                  <option key={periodKey(p)} value={periodKey(p)}>
                    {periodLabel(p)}
                  </option>
                ))}
              </select>
              <CsvButton area={area} body={{ p_bericht: 'ustva', p_from: from, p_to: to }} name={`ustva-${from}-${to}.csv`} />
            </div>
            {u.small_business && !owes ? (
              <div>
                <p className="font-medium">Keine Voranmeldung für die eigenen Umsätze</p>
                <p>{u.note || 'Als Kleinunternehmer (§19 UStG) gibst du für deine eigenen Umsätze keine Umsatzsteuervoranmeldung ab.'}</p>
                <p className="text-fg-muted">Es stehen hier keine Kennzahlen, weil die Datenbank für diesen Fall keine liefert. Das ist eine Aussage über die Rechtsform, nicht über deine Umsätze — und ausdrücklich keine leere Tabelle.</p>
              </div>
            ) : (
              <>
                {u.small_business && u.reverse_charge && (
                  <Warning>
                    Für das, was du BEZIEHST, gilt §19 nicht. Netto {formatEur(u.reverse_charge.netto_cents)}, Steuer {formatEur(u.reverse_charge.steuer_cents)}, bleibende Belastung {formatEur(u.reverse_charge.belastung_cents)}.
                  </Warning>
                )}
                <p>
                  <span className={`text-xl font-semibold ${u.zahllast < 0 ? 'text-success' : ''}`}>{formatEur(cents(Math.abs(u.zahllast)))}</span> {u.zahllast < 0 ? 'bekommst du vom Finanzamt zurück' : 'musst du ans Finanzamt überweisen'}
                </p>
                <p>
                  {formatEur(u.umsatzsteuer)} Umsatzsteuer − {formatEur(u.vorsteuer)} Vorsteuer. {u.taxation === 'actual' ? 'Ist-Versteuerung: Es zählt, wann bezahlt wurde.' : 'Soll-Versteuerung: Es zählt das Rechnungsdatum, nicht der Zahlungseingang.'} Die §13b-Steuer erhöht hier <strong>beide</strong> Seiten: geschuldet in 47, abgezogen in 67.
                </p>
                {kz.length === 0 ? (
                  <p>Die Antwort enthält keine Kennzahlen. Das ist ungewöhnlich — ohne Kleinunternehmer-Fall sollte die Voranmeldung immer welche liefern.</p>
                ) : (
                  <table className="w-full text-left">
                    <thead>
                      <tr className="border-b border-line text-fg-muted">
                        <th className="py-1 pr-2">Kennzahl</th>
                        <th className="pr-2">Amtliche Bezeichnung</th>
                        <th className="pr-2">Art</th>
                        <th className="text-right">Betrag</th>
                      </tr>
                    </thead>
                    <tbody>
                      {[...known, ...unknown].map((k, i, all) => [
                        i === 0 || groupOf(all[i - 1] ?? '') !== groupOf(k) ? (
                          <tr key={`g${k}`}>
                            <th colSpan={4} className="pt-3 pb-1 text-left font-medium">
                              {groupOf(k)}
                            </th>
                          </tr>
                        ) : null,
                        <tr key={k} className="border-b border-line/60">
                          <td className="py-1 pr-2">{k}</td>
                          <td className="pr-2">
                            {kLabels.get(k) ?? 'Ohne hinterlegte Bezeichnung'}
                            {!kLabels.has(k) && <span className="block text-warning">Diese Kennzahl liefert die Datenbank, dieses Modul kennt sie noch nicht. Nicht ignorieren — sie gehört in die Anmeldung.</span>}
                          </td>
                          <td className="pr-2">{kTaxFields.has(k) ? 'Steuerbetrag' : 'Bemessungsgrundlage'}</td>
                          <td className="whitespace-nowrap text-right tabular-nums">{formatEur(u.kennzahlen[k])}</td>
                        </tr>,
                      ])}
                    </tbody>
                  </table>
                )}
                <p className="text-fg-muted">Keine Spaltensumme: Bemessungsgrundlagen und Steuerbeträge stehen hier untereinander und dürfen nicht addiert werden. Die Summen, die es gibt, stehen oben.</p>
              </>
            )}
            <ul className="space-y-1">
              {u.selbst_eintragen.map((n) => (
                <NoteLine key={`s${n.kennzahlen.join()}`} n={n} byHand />
              ))}
              {u.fehlt_noch.map((n) => (
                <NoteLine key={`f${n.kennzahlen.join()}`} n={n} byHand={false} />
              ))}
            </ul>
            {u.hinweis && <p className="text-fg-muted">{u.hinweis}</p>}
          </div>
        );
      }}
    </TaxBlock>
  );
}
