// The area tab "Belegkopf & Nummern": the letterhead, and the "Nummernkreis" of the
// area: shared with the company or its own, with a prefix before the company's
// pattern. The server keeps a prefix under which numbers were issued.
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { homeClient } from '../../core/backend/clientRegistry';
import { useFrame } from '../../core/frame/frameContext';
import { dataOrThrow, errorMessage } from '../../shared/backendError';
import { Button } from '../../shared/ui/Button';
import { Card } from '../../shared/ui/Card';
import { Input } from '../../shared/ui/Input';
import { LetterheadCard } from './letterhead/LetterheadCard';
import { RangeItem } from './NumberRangesCard';
import { useRanges, useSettingsWrite } from './settingsApi';

export const normalizePrefix = (text: string) => text.replace(/[^A-Za-z0-9]/g, '').slice(0, 8);

export default function AreaRangeTab() {
  return (
    <div className="space-y-4">
      <LetterheadCard />
      <RangeCard />
    </div>
  );
}

function RangeCard() {
  const { area } = useFrame();
  const qc = useQueryClient();
  const ranges = useRanges(area);
  const savedPrefix = typeof area.nummernkreis_praefix === 'string' ? area.nummernkreis_praefix : '';
  const own = Boolean(area.eigener_nummernkreis);
  const [prefix, setPrefix] = useState(savedPrefix);
  const [error, setError] = useState<string | null>(null);
  const write = useSettingsWrite(area);
  const run = async (work: Parameters<typeof write>[0]) => {
    setError(null);
    try {
      await write(work);
    } catch (e) {
      setError(errorMessage(e));
    }
  };
  const save = async (patch: Record<string, unknown>) => {
    setError(null);
    try {
      dataOrThrow(await homeClient().from('workspaces').update(patch).eq('id', area.id));
      await qc.invalidateQueries({ queryKey: ['workspaces'] });
    } catch (e) {
      setError(errorMessage(e));
      setPrefix(savedPrefix);
    }
  };
  const year = new Date().getFullYear();
  const ownRanges = (ranges.data ?? []).filter((r) => r.bereich_id === area.id);
  return (
    <Card title="Nummernkreis">
      <div className="space-y-3 text-sm">
        <div className="flex gap-2" role="radiogroup" aria-label="Nummernkreis">
          <Button variant={own ? 'ghost' : 'primary'} role="radio" aria-checked={!own} onClick={() => own && void save({ eigener_nummernkreis: false })}>
            Gemeinsam mit dem Unternehmen
          </Button>
          <Button
            variant={own ? 'primary' : 'ghost'}
            role="radio"
            aria-checked={own}
            disabled={!savedPrefix}
            title={savedPrefix ? undefined : 'Trag zuerst ein Kürzel ein — ohne Kürzel hätte dieser Bereich dasselbe Nummernmuster wie das Unternehmen.'}
            onClick={() => !own && void save({ eigener_nummernkreis: true })}
          >
            Eigener
          </Button>
        </div>
        {!savedPrefix ? <p className="text-xs text-fg-muted">Trag zuerst ein Kürzel ein — ohne Kürzel hätte dieser Bereich dasselbe Nummernmuster wie das Unternehmen.</p> : null}
        <label className="block w-48">
          Kürzel
          <Input
            value={prefix}
            onChange={(e) => setPrefix(normalizePrefix(e.target.value))}
            onBlur={() => {
              const v = prefix.toUpperCase();
              setPrefix(v);
              if (v !== savedPrefix) void save({ nummernkreis_praefix: v || null });
            }}
          />
        </label>
        <p className="text-fg-muted">Vorschau: {(prefix.toUpperCase() || 'XX') + `-RE-${year}-0001`}</p>
        {ownRanges.length > 0 ? (
          <>
            <p className="text-fg-muted">
              Die eigenen Kreise dieses Bereichs — beim Umstieg setzt du den Zähler auf die letzte Nummer; Startwert und Zähler wie bei den Kreisen des Unternehmens.
            </p>
            <ul className="space-y-3">
              {ownRanges.map((r) => (
                <RangeItem key={`${r.id}-${r.current_value}-${r.startwert}-${r.pattern}`} r={r} run={run} />
              ))}
            </ul>
          </>
        ) : null}
        {error ? <p role="alert" className="text-danger">{error}</p> : null}
      </div>
    </Card>
  );
}
