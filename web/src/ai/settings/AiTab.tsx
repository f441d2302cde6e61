// Settings tab "KI" ("Künstliche Intelligenz"): keys, budget and usage of the area's company.
import { useFrame } from '@/core/frame/frameContext';
import { BudgetSection } from './BudgetSection';
import { KeysSection } from './KeysSection';
import { UsageSection } from './UsageSection';

export default function AiTab() {
  const { area } = useFrame();
  return (
    <div className="grid gap-4">
      <h2 className="text-lg font-semibold text-fg">Künstliche Intelligenz</h2>
      <KeysSection area={area} />
      <BudgetSection area={area} />
      <UsageSection area={area} />
    </div>
  );
}
