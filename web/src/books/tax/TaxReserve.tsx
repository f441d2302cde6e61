// Tile "Steuerrücklage" of the month outlook: the profit tax the month's projected
// profit will cost, annualised through the tariff; without the municipality's
// multiplier no number, and a field to enter it.
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import type { AreaRow, CompanyRow } from '@/core/company/rows';
import { errorMessage } from '@/shared/backendError';
import { cents, formatEur } from '@/shared/money';
import { saveMultiplier, useEstimate, type ProfitTaxEstimate } from './estimatesApi';
import { multiplierFailureText, multiplierMissing, parseMultiplier, reserveHint } from './reserveRules';

const corporate = (form: string | undefined) => form === 'gmbh' || form === 'ug' || form === 'ag';

/** `company` undefined: not loaded. `basisCents`: the upper bound of the projected month profit. */
export function TaxReserve({ area, company, basisCents }: { area: AreaRow; company: CompanyRow | undefined; basisCents: number }) {
  const queryClient = useQueryClient();
  const multiplier = company === undefined ? undefined : company.gewerbesteuer_hebesatz;
  const missing = multiplierMissing(multiplier);
  const basis = Math.round(basisCents);
  const runs = company !== undefined && basis > 0 && !missing;
  const estimate = useEstimate<ProfitTaxEstimate>(
    area,
    'ertragsteuer_schaetzung',
    runs ? { p_gewinn_cents: basis, p_rechtsform: corporate(company?.legal_form) ? 'gmbh' : 'einzel', p_hebesatz_prozent: multiplier, p_monat: true } : null,
  );
  const [text, setText] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const value = basis <= 0 ? formatEur(cents(0)) : missing || !estimate.data ? '—' : formatEur(cents(estimate.data.gesamtCent));

  const commit = async () => {
    const n = parseMultiplier(text);
    if (n === null) return;
    if (Number.isNaN(n)) {
      setError(multiplierFailureText('check'));
      return;
    }
    if (typeof area.unternehmen_id !== 'string' || !area.unternehmen_id) {
      setError('Dieser Bereich hat kein Unternehmen.');
      return;
    }
    setSaving(true);
    try {
      await saveMultiplier(area, n);
      setText('');
      setError(null);
      await queryClient.invalidateQueries();
    } catch (e) {
      setError(multiplierFailureText(errorMessage(e)));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="space-y-1 rounded-vk border border-line p-3 text-sm" aria-busy={saving || estimate.isFetching}>
      <p className="text-xs text-fg-muted">Steuerrücklage</p>
      <p className="text-lg font-semibold tabular-nums">{value}</p>
      <p className="text-fg-muted">{reserveHint({ multiplier, basisCents: basis }, estimate.data?.quoteProzent ?? null)}</p>
      {estimate.error && <p className="text-danger">{errorMessage(estimate.error)}</p>}
      {company === undefined ? (
        <p className="text-warning">
          Die Angaben deines Unternehmens sind nicht geladen. Ob ein Gewerbesteuer-Hebesatz hinterlegt ist, steht deshalb nicht fest — die Rücklage bleibt leer, bis das geklärt ist. Trag hier nichts ein: Du überschriebst sonst einen Satz, den du gerade nicht siehst.
        </p>
      ) : (
        missing && (
          <div className="space-y-1">
            <p>Für die Rücklage fehlt der Gewerbesteuer-Hebesatz deiner Gemeinde. Er steht auf jedem Gewerbesteuerbescheid und gilt für alle Bereiche des Betriebs.</p>
            <label className="flex items-center gap-1">
              <span className="sr-only">Gewerbesteuer-Hebesatz in Prozent</span>
              <input
                aria-label="Gewerbesteuer-Hebesatz in Prozent"
                placeholder="z. B. 400"
                value={text}
                disabled={saving}
                onChange={(e) => setText(e.target.value)}
                onBlur={() => void commit()}
                onKeyDown={(e) => e.key === 'Enter' && void commit()}
                className="w-24 rounded-vk border border-line bg-surface px-2 py-1"
              />
              %
            </label>
            {error && <p className="text-danger">{error}</p>}
          </div>
        )
      )}
      {runs && estimate.data && !estimate.data.hebesatz_fehlt && (
        <p className="text-xs text-fg-muted">
          {estimate.data.hinweise.join(' ')} Gerechnet mit {multiplier} % Hebesatz und der Rechtsform {corporate(company?.legal_form) ? 'Kapitalgesellschaft' : 'Einzelunternehmen / Personengesellschaft'}. Zugrunde liegt die OBERE der beiden Grenzen ({formatEur(cents(basis))}) und nicht die kleinere aus der Kachel „Gewinn Monatsende (vorsichtig)“ — zu wenig zurückzulegen ist teurer als zu viel.
        </p>
      )}
    </div>
  );
}
