// "Mahnwesen": the tabs "Offene Mahnungen", "Verlauf" and "Mahnstufen" (preference
// dunning.tab). Figures, texts and letters come from the server.
import { useFrame } from '@/core/frame/frameContext';
import { usePref } from '@/shared/prefs/usePref';
import { cn } from '@/shared/ui/cn';
import { CandidatesTab } from './CandidatesTab';
import { type DunningTab, isDunningTab } from './dunningRules';
import { useDunningLive } from './dunningApi';
import { HistoryTab } from './HistoryTab';
import { LevelsTab } from './LevelsTab';

const kTabs: { key: DunningTab; label: string }[] = [
  { key: 'candidates', label: 'Offene Mahnungen' },
  { key: 'verlauf', label: 'Verlauf' },
  { key: 'levels', label: 'Mahnstufen' },
];

export default function DunningView() {
  const { area } = useFrame();
  const [tab, setTab] = usePref<DunningTab>('dunning.tab', 'candidates', isDunningTab);
  useDunningLive(area);
  return (
    <div className="space-y-5">
      <h1 className="text-2xl font-semibold tracking-tight">Mahnwesen</h1>
      <div role="tablist" className="flex gap-1 border-b border-line">
        {kTabs.map((t) => (
          <button
            key={t.key}
            type="button"
            role="tab"
            aria-selected={tab === t.key}
            onClick={() => setTab(t.key)}
            className={cn('-mb-px border-b-2 px-3 py-2 text-sm', tab === t.key ? 'border-accent font-medium text-fg' : 'border-transparent text-fg-muted hover:text-fg')}
          >
            {t.label}
          </button>
        ))}
      </div>
      {tab === 'candidates' ? <CandidatesTab area={area} /> : tab === 'verlauf' ? <HistoryTab area={area} /> : <LevelsTab area={area} />}
    </div>
  );
}
