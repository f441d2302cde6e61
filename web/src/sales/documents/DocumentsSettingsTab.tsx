// The settings tab "Dokumente": own kinds and fields, tax rates, number ranges.
import { NumberRangesCard } from './NumberRangesCard';
import { OwnKindsCard } from './OwnKindsCard';
import { TaxRatesCard } from './TaxRatesCard';

export default function DocumentsSettingsTab() {
  return (
    <div className="space-y-4">
      <OwnKindsCard />
      <TaxRatesCard />
      <NumberRangesCard />
    </div>
  );
}
