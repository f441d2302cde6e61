// What the receipt reader found, above the prefilled form: the source, the AI's
// confidence, the findings, the tax groups and lines of an e-invoice, the supplier's
// IBAN, VAT id and country, and "Je Steuersatz eine Ausgabe" for several rates.
import { formatEur, type Cents } from '@/shared/money';
import { Button } from '@/shared/ui/Button';
import { confidenceBar, kSourceLabels, rateGroupCount, type ReceiptReading } from './receiptReading';

const kTone = { success: 'bg-success', accent: 'bg-accent', danger: 'bg-danger' } as const;
const eur = (c: number | null | undefined) => (typeof c === 'number' ? formatEur(c as Cents) : '—');
const rate = (r: number | null | undefined) => (typeof r === 'number' ? `${String(r).replace('.', ',')} %` : '? %');

export function ReceiptReadingPanel({ reading, onSplit, busy }: { reading: ReceiptReading; onSplit?: () => void; busy?: boolean }) {
  const x = reading.extraktion;
  const bar = confidenceBar(x.konfidenz);
  const groups = reading.erechnung?.steuergruppen ?? [];
  const lines = reading.erechnung?.positionen ?? [];
  return (
    <div className="space-y-3 rounded-vk border border-line bg-subtle p-3 text-sm" data-testid="beleg-lesung">
      <p className="font-medium" data-testid="beleg-quelle">
        {kSourceLabels[reading.art]}
      </p>
      {reading.art === 'ki' ? (
        <>
          <p>Die KI hat den Beleg gelesen — das sind Vorschläge, keine Buchung.</p>
          <p className="text-fg-muted">Jedes Feld unten ist änderbar. Vergleiche die Zahlen einmal mit dem Beleg, dann bestätige. Wo die KI unsicher war, hat sie das Feld leer gelassen.</p>
        </>
      ) : null}
      {reading.art === 'ocr' ? (
        <p className="text-fg-muted">
          Die Werte stammen aus dem erkannten Text des Belegs{reading.ki_hinweis ? ` (KI: ${reading.ki_hinweis.meldung}${reading.ki_hinweis.hinweis ? ` — ${reading.ki_hinweis.hinweis}` : ''})` : ''}. Bitte jede Zahl mit dem Beleg vergleichen.
        </p>
      ) : null}
      {reading.art !== 'erechnung' ? (
        <div>
          <div className="flex justify-between text-xs">
            <span>Sicherheit der Erkennung</span>
            <span>{bar.percent} %</span>
          </div>
          <div className="mt-1 h-2 rounded-full bg-line" role="meter" aria-label="Sicherheit der Erkennung" aria-valuenow={bar.percent} aria-valuemin={0} aria-valuemax={100}>
            <div className={`h-2 rounded-full ${kTone[bar.tone]}`} style={{ width: `${bar.percent}%` }} />
          </div>
          {bar.percent < 80 ? <p className="mt-1 text-xs">Die KI war sich hier nicht sicher. Bitte jede Zahl mit dem Beleg vergleichen.</p> : null}
        </div>
      ) : null}
      {reading.art === 'erechnung' && (reading.auffaelligkeiten.length > 0 || reading.anhang) ? (
        <div>
          <p className="font-medium">Die E-Rechnung wurde gelesen — bitte kurz ansehen:</p>
          <ul className="ml-4 list-disc">
            {reading.anhang ? <li>Gelesen wurde die E-Rechnung im PDF-Anhang „{reading.anhang}" — nicht die sichtbare Seite. Bei Hybridformaten ist der XML-Teil der maßgebliche.</li> : null}
            {reading.auffaelligkeiten.map((f) => (
              <li key={f}>{f}</li>
            ))}
          </ul>
        </div>
      ) : null}
      {reading.art !== 'erechnung' && reading.auffaelligkeiten.length > 0 ? (
        <ul className="ml-4 list-disc">
          {reading.auffaelligkeiten.map((f) => (
            <li key={f}>{f}</li>
          ))}
        </ul>
      ) : null}
      <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1">
        <dt className="text-fg-muted">IBAN</dt>
        <dd>{x.iban || '—'}</dd>
        <dt className="text-fg-muted">USt-IdNr. des Lieferanten</dt>
        <dd>{x.lieferant_ust_id || '—'}</dd>
        <dt className="text-fg-muted">Land des Lieferanten</dt>
        <dd>{x.lieferant_land || '—'}</dd>
      </dl>
      {groups.length > 0 ? (
        <table className="w-full text-left text-xs" aria-label="Steuergruppen">
          <thead>
            <tr>
              <th>Steuersatz</th>
              <th>Kategorie</th>
              <th className="text-right">Netto</th>
              <th className="text-right">Steuer</th>
            </tr>
          </thead>
          <tbody>
            {groups.map((g, i) => (
              <tr key={i}>
                <td>{rate(g.steuersatzProzent)}</td>
                <td>{g.steuerkategorie ?? '—'}</td>
                <td className="text-right">{eur(g.nettoCent)}</td>
                <td className="text-right">{eur(g.steuerCent)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {lines.length > 0 ? (
        <table className="w-full text-left text-xs" aria-label="Positionen">
          <thead>
            <tr>
              <th>Pos.</th>
              <th>Bezeichnung</th>
              <th className="text-right">Menge</th>
              <th className="text-right">Einzelpreis</th>
              <th className="text-right">Summe</th>
              <th className="text-right">Satz</th>
            </tr>
          </thead>
          <tbody>
            {lines.map((l) => (
              <tr key={l.position}>
                <td>{l.position}</td>
                <td>{l.bezeichnung ?? '—'}</td>
                <td className="text-right">
                  {l.menge ?? '—'} {l.einheit ?? ''}
                </td>
                <td className="text-right">{l.einzelpreis ? `${l.einzelpreis.replace('.', ',')} €` : eur(l.einzelpreisCent)}</td>
                <td className="text-right">{eur(l.zeilensummeCent)}</td>
                <td className="text-right">{rate(l.steuersatzProzent)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : null}
      {onSplit && rateGroupCount(reading) > 1 ? (
        <Button size="sm" disabled={busy} onClick={onSplit}>
          Je Steuersatz eine Ausgabe
        </Button>
      ) : null}
    </div>
  );
}
