// The three cards of a calculation sheet: profit tax, tied capital and import. Each
// writes its inputs into the sheet's assumptions and shows no figure while one is missing.
import type { AreaRow } from '@/core/company/rows';
import { cents, formatEur } from '@/shared/money';
import { Card } from '@/shared/ui/Card';
import { useEstimate, type ProfitTaxEstimate } from './estimatesApi';

export interface SheetAssumptions {
  rechtsform?: 'einzel' | 'gmbh';
  hebesatzProzent?: number;
  produktionstage?: number;
  zinsProzent?: number;
  zahlungszielKundeTage?: number;
  zahlungszielLieferantTage?: number;
  zollsatzProzent?: number;
}

/** A number field's text: comma as decimal point, empty removes the value, no number counts as 0. */
export function fieldNumber(text: string): number | undefined {
  const t = text.replace(',', '.').trim();
  if (t === '') return undefined;
  const n = Number(t);
  return Number.isFinite(n) ? n : 0;
}

interface CardProps {
  area: AreaRow;
  annahmen: SheetAssumptions;
  onChange: (next: SheetAssumptions) => void;
}

function NumberField({ label, title, value, onChange }: { label: string; title?: string; value: number | undefined; onChange: (v: number | undefined) => void }) {
  return (
    <label className="flex items-center gap-1 text-sm" title={title}>
      {label}
      <input aria-label={label} defaultValue={value ?? ''} onBlur={(e) => onChange(fieldNumber(e.target.value))} className="w-20 rounded-vk border border-line bg-surface px-2 py-1" />
    </label>
  );
}

const Row = ({ label, value, bold = false }: { label: string; value: number; bold?: boolean }) => (
  <p className={`flex justify-between ${bold ? 'font-semibold' : ''}`}>
    <span>{label}</span>
    <span className="tabular-nums">{formatEur(cents(value))}</span>
  </p>
);

export function ProfitTaxCard({ area, annahmen, onChange, betriebsgewinnCent }: CardProps & { betriebsgewinnCent: number | null }) {
  const form = annahmen.rechtsform ?? 'einzel';
  // A multiplier of 0 or none is missing: no trade tax is no estimate.
  const m = annahmen.hebesatzProzent;
  const ready = m !== undefined && m > 0 && betriebsgewinnCent !== null;
  const q = useEstimate<ProfitTaxEstimate>(area, 'ertragsteuer_schaetzung', ready ? { p_gewinn_cents: Math.round(betriebsgewinnCent), p_rechtsform: form, p_hebesatz_prozent: m } : null);
  return (
    <Card title="Ertragsteuern">
      <div className="mb-2 flex gap-3">
        <select aria-label="Rechtsform" value={form} onChange={(e) => onChange({ ...annahmen, rechtsform: e.target.value as 'einzel' | 'gmbh' })} className="rounded-vk border border-line bg-surface px-2 py-1 text-sm">
          <option value="einzel">Einzelunternehmen</option>
          <option value="gmbh">GmbH</option>
        </select>
        <NumberField label="Hebesatz" title="Der Hebesatz deiner Gemeinde. Steht auf dem Gewerbesteuerbescheid." value={m} onChange={(v) => onChange({ ...annahmen, hebesatzProzent: v })} />
        <span className="self-center text-sm">%</span>
      </div>
      {!ready ? (
        <p className="text-sm text-fg-muted">Trag den Hebesatz deiner Gemeinde ein — ohne ihn lässt sich die Gewerbesteuer nicht rechnen, und eine geschätzte wäre eine erfundene Zahl.</p>
      ) : q.error ? (
        <p className="text-sm text-danger">Die Schätzung: nicht geladen.</p>
      ) : !q.data ? (
        <p className="text-sm text-fg-muted" aria-busy="true">
          Wird gerechnet …
        </p>
      ) : (
        <div className="space-y-0.5 text-sm">
          <Row label="Gewerbesteuer" value={q.data.gewerbesteuerCent} />
          {q.data.einkommensteuerCent > 0 && <Row label="Einkommensteuer" value={q.data.einkommensteuerCent} />}
          {q.data.koerperschaftsteuerCent > 0 && <Row label="Körperschaftsteuer" value={q.data.koerperschaftsteuerCent} />}
          {q.data.koerperschaftsteuerCent > 0 && <Row label="Solidaritätszuschlag" value={q.data.soliCent} />}
          {q.data.koerperschaftsteuerCent === 0 && q.data.soliCent > 0 && <Row label="Solidaritätszuschlag" value={q.data.soliCent} />}
          <hr className="border-line" />
          <Row label="Steuern gesamt" value={q.data.gesamtCent} bold />
          <Row label="Gewinn nach Steuern" value={q.data.nachSteuernCent} bold />
          <p className="text-fg-muted">
            {q.data.quoteProzent === null ? '—' : String(q.data.quoteProzent).replace('.', ',')} % Belastung. {q.data.hinweise.join(' ')}
          </p>
        </div>
      )}
    </Card>
  );
}

interface Binding {
  umschlagTage: number;
  gebundenCent: number;
  zinskostenCent: number;
  zinsJeStueckCent: number | null;
  hinweis: string;
}

export function CapitalBindingCard({ area, annahmen, onChange, wareneinsatzCent, menge }: CardProps & { wareneinsatzCent: number | null; menge: number }) {
  const ready = annahmen.produktionstage !== undefined && wareneinsatzCent !== null;
  const q = useEstimate<Binding>(
    area,
    'kapitalbindung',
    ready
      ? {
          p_produktionstage: annahmen.produktionstage,
          p_zins_prozent: annahmen.zinsProzent ?? null,
          p_ziel_kunde_tage: annahmen.zahlungszielKundeTage ?? null,
          p_ziel_lieferant_tage: annahmen.zahlungszielLieferantTage ?? null,
          p_wareneinsatz_cents: wareneinsatzCent,
          p_menge: menge,
        }
      : null,
  );
  return (
    <Card title="Kapitalbindung">
      <div className="mb-2 flex flex-wrap gap-3">
        <NumberField label="Produktionstage" title="Von der Bestellung beim Lieferanten bis zum Verkauf." value={annahmen.produktionstage} onChange={(v) => onChange({ ...annahmen, produktionstage: v })} />
        <NumberField label="Zins % p. a." value={annahmen.zinsProzent} onChange={(v) => onChange({ ...annahmen, zinsProzent: v })} />
        <NumberField label="Ziel Kunde (Tage)" value={annahmen.zahlungszielKundeTage} onChange={(v) => onChange({ ...annahmen, zahlungszielKundeTage: v })} />
        <NumberField label="Ziel Lieferant" title="Bei Vorkasse 0. Wer hier 60 Tage hat, finanziert nichts vor." value={annahmen.zahlungszielLieferantTage} onChange={(v) => onChange({ ...annahmen, zahlungszielLieferantTage: v })} />
      </div>
      {!ready ? (
        <p className="text-sm text-fg-muted">Wie viele Tage vergehen zwischen Bezahlen und Verkaufen? Ohne diese Zahl gibt es keine Kapitalbindung.</p>
      ) : !q.data ? (
        <p className="text-sm text-fg-muted">{q.error ? 'Die Kapitalbindung: nicht geladen.' : 'Wird gerechnet …'}</p>
      ) : (
        <div className="space-y-0.5 text-sm">
          <p className="flex justify-between">
            <span>Geldumschlag</span>
            <span>{q.data.umschlagTage} Tage</span>
          </p>
          <Row label="gebundenes Kapital" value={q.data.gebundenCent} />
          <Row label="Zinskosten" value={q.data.zinskostenCent} />
          {q.data.zinsJeStueckCent !== null && <Row label="je Stück" value={q.data.zinsJeStueckCent} />}
          <p className="text-fg-muted">{q.data.hinweis}</p>
        </div>
      )}
    </Card>
  );
}

interface ImportAnswer {
  zollwertCent: number;
  zollCent: number;
  eustCent: number;
  kostenCent: number;
  vorfinanzierungCent: number;
  hinweise: string[];
}

export function ImportCard({ area, annahmen, onChange, wareneinsatzCent, kleinunternehmer }: CardProps & { wareneinsatzCent: number | null; kleinunternehmer: boolean }) {
  const ready = annahmen.zollsatzProzent !== undefined && wareneinsatzCent !== null;
  const q = useEstimate<ImportAnswer>(area, 'einfuhr', ready ? { p_warenwert_cents: wareneinsatzCent, p_zollsatz_prozent: annahmen.zollsatzProzent, p_ust_satz_prozent: 19, p_kleinunternehmer: kleinunternehmer } : null);
  return (
    <Card title="Einfuhr">
      <div className="mb-2">
        <NumberField label="Zollsatz %" title="Laut HS-Code der Ware. Steht im Zolltarif (EZT-Online)." value={annahmen.zollsatzProzent} onChange={(v) => onChange({ ...annahmen, zollsatzProzent: v })} />
      </div>
      {!ready ? (
        <p className="text-sm text-fg-muted">Mit dem Zollsatz aus dem HS-Code rechnet diese Karte Zoll und Einfuhrumsatzsteuer auf den Wareneinsatz dieser Berechnung.</p>
      ) : !q.data ? (
        <p className="text-sm text-fg-muted">{q.error ? 'Die Einfuhr: nicht geladen.' : 'Wird gerechnet …'}</p>
      ) : (
        <div className="space-y-0.5 text-sm">
          <Row label="Zollwert" value={q.data.zollwertCent} />
          <Row label="Zoll" value={q.data.zollCent} />
          <Row label="Einfuhrumsatzsteuer" value={q.data.eustCent} />
          <hr className="border-line" />
          <Row label="echter Aufwand" value={q.data.kostenCent} bold />
          <Row label="nur vorfinanziert" value={q.data.vorfinanzierungCent} />
          <p className="text-fg-muted">{q.data.hinweise.join(' ')}</p>
        </div>
      )}
    </Card>
  );
}
