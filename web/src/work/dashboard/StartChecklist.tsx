// "So geht es los": the first steps of a new company, each a way to where it is done.
import { Check, Circle } from 'lucide-react';
import { useFrame } from '@/core/frame/frameContext';
import { Card } from '@/shared/ui/Card';
import { showsChecklist, startSteps, type StepKey } from './startChecklist';
import { useStartFacts } from './useStartFacts';

const kTargets: Record<StepKey, [view: string, intent: string | null]> = {
  firma: ['settings', 'firma'],
  kunde: ['contacts', 'new'],
  beleg: ['invoices', null],
  kollegen: ['settings', 'mitglieder'],
};

export function StartChecklist() {
  const frame = useFrame();
  const { facts } = useStartFacts(frame.area);
  if (!facts) return null;
  const steps = startSteps(facts);
  if (!showsChecklist(steps)) return null;
  return (
    <Card title="So geht es los">
      <ol className="space-y-1" aria-label="Erste Schritte">
        {steps.map((s) => {
          const [view, intent] = kTargets[s.key];
          return (
            <li key={s.key}>
              <button
                type="button"
                onClick={() => frame.go(view, { intent })}
                className="flex w-full items-center gap-2 rounded-vk px-2 py-1.5 text-left text-sm hover:bg-subtle"
              >
                {s.done ? (
                  <Check size={16} aria-label="erledigt" className="shrink-0 text-success" />
                ) : (
                  <Circle size={16} aria-label="offen" className="shrink-0 text-fg-muted" />
                )}
                <span className={s.done ? 'text-fg-muted line-through' : 'text-fg'}>{s.label}</span>
              </button>
            </li>
          );
        })}
      </ol>
    </Card>
  );
}
