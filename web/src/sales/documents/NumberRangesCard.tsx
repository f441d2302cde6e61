// "Nummernkreise": the company's ranges with pattern, counter (raise only), offset
// (only before the first number) and the preview of the next number.
import { useState } from 'react';
import { useFrame } from '../../core/frame/frameContext';
import { errorMessage } from '../../shared/backendError';
import { QueryState } from '../../shared/QueryState';
import { Button } from '../../shared/ui/Button';
import { Card } from '../../shared/ui/Card';
import { Input } from '../../shared/ui/Input';
import { formatNumber, kBuiltInKinds, kindPlural } from './documentRules';
import { useRanges, useSettingsWrite, type RangeRow } from './settingsApi';

const kDefaultPattern: Record<string, string> = {
  invoice: 'RE-{YYYY}-{NNNN}',
  quote: 'AN-{YYYY}-{NNNN}',
  order_confirmation: 'AB-{YYYY}-{NNNN}',
  delivery_note: 'LS-{YYYY}-{NNNN}',
  credit_note: 'GU-{YYYY}-{NNNN}',
  cancellation: 'ST-{YYYY}-{NNNN}',
};

export function NumberRangesCard() {
  const { area } = useFrame();
  const ranges = useRanges(area);
  const write = useSettingsWrite(area);
  const [error, setError] = useState<string | null>(null);
  const year = new Date().getFullYear();
  const run = async (work: Parameters<typeof write>[0]) => {
    setError(null);
    try {
      await write(work);
    } catch (e) {
      setError(errorMessage(e));
    }
  };
  const companyRanges = (ranges.data ?? []).filter((r) => r.bereich_id === null);
  const missing = kBuiltInKinds.filter((k) => !companyRanges.some((r) => r.doc_type === k.key && r.year === year));
  return (
    <Card title="Nummernkreise">
      <p className="mb-2 text-sm text-fg-muted">
        Format frei wählbar. Beim Umstieg von einem alten System setzt du den Zähler auf deine letzte Nummer — die nächste Rechnung zählt dann weiter.
      </p>
      <p className="mb-3 text-xs text-fg-muted">
        Platzhalter: {'{YYYY}'} Jahr, {'{YY}'} Jahr zweistellig, {'{NNNN}'} laufende Nummer (3 bis 5 N). Der Zähler lässt sich nur erhöhen — ihn zu senken würde doppelte Belegnummern erzeugen und ist nach GoBD unzulässig. Der Startwert verschiebt nur die sichtbare Nummer: Auf dem Beleg steht Startwert plus laufende Nummer, so erkennt ein Kunde nicht, der wievielte Beleg des Jahres er in der Hand hält. Die Reihe bleibt lückenlos, sie beginnt nur nicht bei eins. Ändern lässt sich der Startwert, solange in dem Kreis noch keine Nummer vergeben wurde.
      </p>
      <QueryState query={ranges} what="Die Nummernkreise" isEmpty={() => false}>
        {() => (
          <ul className="space-y-3 text-sm">
            {companyRanges.map((r) => (
              <RangeItem key={`${r.id}-${r.current_value}-${r.startwert}-${r.pattern}`} r={r} run={run} />
            ))}
          </ul>
        )}
      </QueryState>
      {missing.length > 0 ? (
        <div className="mt-3 flex flex-wrap gap-2">
          {missing.map((k) => (
            <Button key={k.key} size="sm" onClick={() => void run((c) => c.from('number_ranges').insert({ workspace_id: area.id, doc_type: k.key, year, pattern: kDefaultPattern[k.key] }))}>
              {k.plural}
            </Button>
          ))}
        </div>
      ) : null}
      {error ? (
        <p role="alert" className="mt-2 text-sm text-danger">
          {error}
        </p>
      ) : null}
    </Card>
  );
}

/** One range: pattern, counter (raise only), offset (before the first number) and the next number. */
export function RangeItem({ r, run }: { r: RangeRow; run: (work: Parameters<ReturnType<typeof useSettingsWrite>>[0]) => Promise<void> }) {
  const locked = r.current_value > 0;
  return (
    <li className="grid gap-2 rounded-vk border border-line p-2 sm:grid-cols-4">
      <div>
        <p className="font-medium">{kindPlural(r.doc_type)}</p>
        <p className="text-xs text-fg-muted">Jahr {r.year}</p>
      </div>
      <label className="block">
        Format
        <Input defaultValue={r.pattern} onBlur={(e) => e.target.value !== r.pattern && void run((c) => c.from('number_ranges').update({ pattern: e.target.value }).eq('id', r.id))} />
      </label>
      <label className="block">
        Letzte vergebene Nummer
        <Input
          type="number"
          defaultValue={r.current_value}
          onBlur={(e) => {
            const v = Number(e.target.value);
            if (!Number.isInteger(v) || v < r.current_value) {
              e.target.value = String(r.current_value);
              return;
            }
            if (v !== r.current_value) void run((c) => c.from('number_ranges').update({ current_value: v }).eq('id', r.id));
          }}
        />
      </label>
      <label className="block" title={locked ? 'Nicht mehr änderbar — in diesem Kreis wurde bereits eine Nummer vergeben.' : 'Der Versatz, um den die sichtbare Nummer vorgezogen wird.'}>
        Startwert
        <Input
          type="number"
          disabled={locked}
          defaultValue={r.startwert}
          onBlur={(e) => {
            const v = Number(e.target.value);
            if (Number.isInteger(v) && v >= 0 && v !== r.startwert) void run((c) => c.from('number_ranges').update({ startwert: v }).eq('id', r.id));
          }}
        />
      </label>
      <p className="text-xs text-fg-muted sm:col-span-4">
        nächste: {formatNumber(r.pattern, r.year, r.startwert + r.current_value + 1)} (= Beleg Nr. {r.current_value + 1})
      </p>
    </li>
  );
}
