// "Steuersätze": dated rates per category; today's are marked "aktiv". Overlapping
// periods are refused by the server with its explanation.
import { useState } from 'react';
import { useFrame } from '../../core/frame/frameContext';
import { errorMessage } from '../../shared/backendError';
import { formatDate, today, type CivilDate } from '../../shared/dates';
import { useFeedback } from '../../shared/feedback/feedbackContext';
import { QueryState } from '../../shared/QueryState';
import { Button } from '../../shared/ui/Button';
import { Card } from '../../shared/ui/Card';
import { Input } from '../../shared/ui/Input';
import { categoryTableLabel, kTaxCategories } from './documentRules';
import { useSettingsWrite, useTaxRates, type TaxRateRow } from './settingsApi';
import { DateInput } from '../../shared/ui/DateInput';

export function TaxRatesCard() {
  const { area } = useFrame();
  const rates = useTaxRates(area);
  const write = useSettingsWrite(area);
  const feedback = useFeedback();
  const [error, setError] = useState<string | null>(null);
  const [draft, setDraft] = useState({ category: 'standard', rate: '19', valid_from: today() as string, valid_to: '', label: '' });
  const now = today();
  const run = async (work: Parameters<typeof write>[0]) => {
    setError(null);
    try {
      await write(work);
      return true;
    } catch (e) {
      setError(errorMessage(e));
      return false;
    }
  };
  const add = async () => {
    if (!draft.label.trim()) {
      setError('Es fehlt noch: eine Bezeichnung');
      return;
    }
    const ok = await run((c) =>
      c.from('tax_rates').insert({
        workspace_id: area.id,
        category: draft.category,
        rate: Number(draft.rate.replace(',', '.')),
        valid_from: draft.valid_from,
        valid_to: draft.valid_to || null,
        label: draft.label.trim(),
        note: null,
      }),
    );
    if (ok) setDraft({ ...draft, label: '' });
  };
  const remove = async (r: TaxRateRow) => {
    const ok = await feedback.confirm({
      title: `Satz „${r.label}“ (${String(r.rate).replace('.', ',')} % ab ${formatDate(r.valid_from as CivilDate)}) entfernen?`,
      message: '\nBelege mit einem Leistungsdatum in diesem Zeitraum finden danach keinen Satz mehr. Wenn er nur abgelöst werden soll: nicht entfernen, sondern befristen.',
      variant: 'danger',
      confirmLabel: 'Entfernen',
    });
    if (ok) await run((c) => c.from('tax_rates').delete().eq('id', r.id));
  };
  const patch = (r: TaxRateRow, values: Partial<TaxRateRow>) => void run((c) => c.from('tax_rates').update(values).eq('id', r.id));

  return (
    <Card title="Steuersätze">
      <QueryState query={rates} what="Die Steuersätze">
        {(rows) => (
          <table className="w-full text-sm">
            <tbody>
              {rows.map((r) => {
                const activeToday = r.valid_from <= now && (!r.valid_to || r.valid_to >= now);
                return (
                  <tr key={`${r.id}-${r.rate}-${r.valid_from}-${r.valid_to ?? ''}`} className={activeToday ? '' : 'opacity-60'}>
                    <td className="p-1">{categoryTableLabel(r.category)}</td>
                    <td className="p-1">{r.label}</td>
                    <td className="w-20 p-1">
                      <Input aria-label="Satz" defaultValue={String(r.rate).replace('.', ',')} onBlur={(e) => {
                        const v = Number(e.target.value.replace(',', '.'));
                        if (Number.isFinite(v) && v !== Number(r.rate)) patch(r, { rate: v });
                      }} />
                    </td>
                    <td className="p-1">
                      <DateInput aria-label="Gültig ab" value={r.valid_from} allowEmpty={false} onCommit={(day) => day && patch(r, { valid_from: day })} />
                    </td>
                    <td className="p-1">
                      <DateInput aria-label="Gültig bis" value={r.valid_to} onCommit={(day) => patch(r, { valid_to: day })} />
                    </td>
                    <td className="p-1">{activeToday ? <span className="text-xs text-success">aktiv</span> : null}</td>
                    <td className="p-1">
                      <Button size="sm" variant="ghost" onClick={() => void remove(r)}>
                        Entfernen
                      </Button>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
      </QueryState>
      <div className="mt-3 flex flex-wrap items-end gap-2 text-sm">
        <select aria-label="Kategorie" className="h-9 rounded-vk border border-line bg-surface px-2" value={draft.category} onChange={(e) => setDraft({ ...draft, category: e.target.value })}>
          {kTaxCategories.map((c) => (
            <option key={c.key} value={c.key}>
              {c.table}
            </option>
          ))}
        </select>
        <Input aria-label="Bezeichnung" placeholder="Bezeichnung" className="w-48" value={draft.label} onChange={(e) => setDraft({ ...draft, label: e.target.value })} />
        <Input aria-label="Satz in Prozent" className="w-20" value={draft.rate} onChange={(e) => setDraft({ ...draft, rate: e.target.value })} />
        <span className="w-32">
          <DateInput aria-label="Gültig ab" value={draft.valid_from} onCommit={(day) => setDraft({ ...draft, valid_from: day ?? '' })} />
        </span>
        <span className="w-32">
          <DateInput aria-label="Gültig bis" value={draft.valid_to} onCommit={(day) => setDraft({ ...draft, valid_to: day ?? '' })} />
        </span>
        <Button onClick={() => void add()}>Satz hinzufügen</Button>
      </div>
      {error ? (
        <p role="alert" className="mt-2 text-sm text-danger">
          {error}
        </p>
      ) : null}
    </Card>
  );
}
