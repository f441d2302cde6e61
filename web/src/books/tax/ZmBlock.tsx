// The recapitulative statement (ZM) of the tax view: one line per VAT id and kind,
// whole euros as the form wants them, what cannot be reported, and the period check.
import type { AreaRow } from '@/core/company/rows';
import { formatDate, type CivilDate } from '@/shared/dates';
import { cents, formatEur } from '@/shared/money';
import { usePref } from '@/shared/prefs/usePref';
import { wholeEuros, zmRoundingNote } from './crossChecks';
import { CsvButton } from './csvButton';
import { periodChoices, periodKey, periodLabel, periodRange, zmDeadline } from './periodChoice';
import type { PeriodMode } from './periods';
import { TaxBlock, Warning } from './TaxBlock';
import { useZm } from './taxViewApi';

const isArt = (v: unknown): v is PeriodMode => v === 'month' || v === 'quarter';
const kKinds: Record<string, string> = { L: 'Innergemeinschaftliche Lieferung', S: 'Sonstige Leistung (§ 3a Abs. 2)', D: 'Dreiecksgeschäft (§ 25b)' };

export function ZmBlock({ area, endDate }: { area: AreaRow; endDate: string }) {
  const [art, setArt] = usePref<PeriodMode>('gewinn.steuern.zm.art', 'month', isArt);
  const choices = periodChoices(endDate, art);
  const [start, setStart] = usePref<string>('gewinn.steuern.zm.zeitraum', '', (v): v is string => typeof v === 'string');
  const period = choices.find((p) => periodKey(p) === start) ?? choices[0]!;
  const { from, to } = periodRange(period);
  const q = useZm(area, from, to, to);
  return (
    <TaxBlock
      title="Zusammenfassende Meldung (§ 18a UStG)"
      lead={`Was du an Unternehmer im EU-Ausland geliefert und geleistet hast — je USt-IdNr. eine Zeile. ${periodLabel(period)}, abzugeben bis zum ${zmDeadline(period)}.`}
      what="Die Zusammenfassende Meldung"
      query={q}
    >
      {({ lines, missing, period: check }) => {
        const note = zmRoundingNote(lines);
        const missingSum = missing.reduce((t, m) => t + m.bemessung_cents, 0);
        return (
          <div className="space-y-2">
            <div className="flex flex-wrap gap-2">
              <select aria-label="Art der Meldung" value={art} onChange={(e) => setArt(e.target.value as PeriodMode)} className="rounded-vk border border-line bg-surface px-2 py-1">
                <option value="month">Monatlich</option>
                <option value="quarter">Vierteljährlich</option>
              </select>
              <select aria-label="Zeitraum der Meldung" value={periodKey(period)} onChange={(e) => setStart(e.target.value)} className="rounded-vk border border-line bg-surface px-2 py-1">
                {choices.map((p) => (
                  <option key={periodKey(p)} value={periodKey(p)}>
                    {periodLabel(p)}
                  </option>
                ))}
              </select>
              <CsvButton area={area} body={{ p_bericht: 'zm', p_workspace: area.id, p_von: from, p_bis: to }} name={`zm-${from}-${to}.csv`} disabled={lines.length === 0} label="Meldedatei" />
              <CsvButton area={area} body={{ p_bericht: 'zm_fehlend', p_workspace: area.id, p_von: from, p_bis: to }} name={`zm-fehlende-ustid-${from}.csv`} disabled={missing.length === 0} label="Fehlende USt-IdNr." />
            </div>
            <p className="text-fg-muted">
              Die ZM ist am 25. fällig, nicht am 10.; die Dauerfristverlängerung gilt für sie nicht. Fällt die Frist auf ein Wochenende oder einen Feiertag, verschiebt sie sich auf den nächsten Werktag (§ 108 Abs. 3 AO) — das rechnet das Programm nicht aus. Die Meldedatei bereitet den Upload im Portal des BZSt vor. Dreiecksgeschäfte erfasst das Programm nicht.
            </p>
            {lines.length === 0 ? (
              <p>Keine meldepflichtigen Umsätze im Zeitraum. Das ist eine Aussage über die ERFASSTEN Belege: Gemeldet wird, was auf einer festgeschriebenen Ausgangsrechnung als innergemeinschaftliche Lieferung oder als Reverse Charge steht UND eine USt-IdNr. des Empfängers mit EU-ausländischem Kürzel trägt. Verkäufe an Verbraucher im EU-Ausland gehören nicht hierher, sondern in den OSS.</p>
            ) : (
              <table className="w-full text-left">
                <thead>
                  <tr className="border-b border-line text-fg-muted">
                    <th className="py-1 pr-2">Land</th>
                    <th className="pr-2">USt-IdNr.</th>
                    <th className="pr-2">Art des Umsatzes</th>
                    <th className="pr-2">Bemessungsgrundlage</th>
                    <th className="pr-2">volle EUR</th>
                    <th>Belege</th>
                  </tr>
                </thead>
                <tbody>
                  {lines.map((l) => (
                    <tr key={`${l.ustid}-${l.art}`} className="border-b border-line/60" data-zm={l.ustid}>
                      <td className="py-1 pr-2">{l.laenderkuerzel}</td>
                      <td className="pr-2">{l.ustid}</td>
                      <td className="pr-2">
                        {kKinds[l.art] ?? l.art} <span className="text-fg-muted">Kennzeichen {l.art}</span>
                      </td>
                      <td className="pr-2 tabular-nums">{formatEur(cents(l.bemessung_cents))}</td>
                      <td className="pr-2 tabular-nums">{wholeEuros(l.bemessung_cents)}</td>
                      <td>{l.belege}</td>
                    </tr>
                  ))}
                </tbody>
                <tfoot>
                  <tr>
                    <td colSpan={6} className="py-1">
                      Summe ({lines.length} Meldezeile{lines.length > 1 ? 'n' : ''})
                    </td>
                  </tr>
                </tfoot>
              </table>
            )}
            {note && <Warning>{note}</Warning>}
            <h3 className="font-medium">Was nicht gemeldet werden kann</h3>
            {missing.length === 0 ? (
              <p>Keine Lücke: Jeder Ausgangsumsatz, der in die Zusammenfassende Meldung gehört, trägt eine USt-IdNr. mit gültigem Meldekürzel.</p>
            ) : (
              <div className="space-y-1">
                <Warning>
                  {missing.length} {missing.length === 1 ? 'Umsatz' : 'Umsätze'} über {formatEur(cents(missingSum))} fehlen in der Meldung. Die Steuerfreiheit setzt eine richtige und vollständige Zusammenfassende Meldung voraus.
                </Warning>
                <ul>
                  {missing.map((m) => (
                    <li key={String(m.dokument_id)}>
                      {String(m.nummer)} · {String(m.empfaenger)} · {formatEur(cents(m.bemessung_cents))} · {String(m.klartext)} · {formatDate(String(m.tag) as CivilDate)} · {m.kategorie === 'intra_community' ? 'Innergemeinschaftliche Lieferung' : 'Reverse Charge'} · Nachzutragen im Beleg {String(m.nummer)} unter „Rechnungen"
                    </li>
                  ))}
                </ul>
              </div>
            )}
            <p>{String(check.grund)}</p>
            <p>
              Höchster Quartalswert der letzten fünf Quartale: {formatEur(cents(check.hoechstes_quartal_cents))}
            </p>
            <p className="text-fg-muted">⚠️ Die Umstellung meldest du dem Bundeszentralamt selbst — das Programm misst nur.</p>
          </div>
        );
      }}
    </TaxBlock>
  );
}
