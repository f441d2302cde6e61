// The settings tab "Dokumente": own kinds and fields, tax rates, number ranges and the
// kinds' layouts.
import { LayoutsCard } from './layouts/LayoutsCard';
import { NumberRangesCard } from './NumberRangesCard';
import { OwnKindsCard } from './OwnKindsCard';
import { TaxRatesCard } from './TaxRatesCard';

export default function DocumentsSettingsTab() {
  return (
    <div className="space-y-4">
      <OwnKindsCard />
      <TaxRatesCard />
      <NumberRangesCard />
      <LayoutsCard />
    </div>
  );
}
