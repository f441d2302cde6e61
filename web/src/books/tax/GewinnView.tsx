// "Gewinn": the profit analysis. Until its overview is built, its only tab is
// "Steuern"; the period filter is the analysis's own (gewinn.zeitraum).
import { useFrame } from '@/core/frame/frameContext';
import { today } from '@/shared/dates';
import { usePref } from '@/shared/prefs/usePref';
import { kPresets, presetRange } from './analysisPeriod';
import { TaxView } from './TaxView';

const isPreset = (v: unknown): v is string => typeof v === 'string' && kPresets.some(([k]) => k === v);

export default function GewinnView() {
  const { area } = useFrame();
  const [preset, setPreset] = usePref<string>('gewinn.zeitraum', '30', isPreset);
  const { from, to } = presetRange(preset, today());
  return (
    <div className="space-y-4 p-4">
      <div className="flex items-center gap-3">
        <h1 className="text-xl font-semibold">Gewinn</h1>
        <select aria-label="Zeitraum" value={preset} onChange={(e) => setPreset(e.target.value)} className="rounded-vk border border-line bg-surface px-2 py-1 text-sm">
          {kPresets.map(([k, label]) => (
            <option key={k} value={k}>
              {label}
            </option>
          ))}
        </select>
      </div>
      <div role="tablist" className="flex gap-2 border-b border-line">
        <button role="tab" aria-selected className="border-b-2 border-accent px-3 py-1.5 text-sm font-medium">
          Steuern
        </button>
      </div>
      <TaxView area={area} from={from} to={to} />
    </div>
  );
}
