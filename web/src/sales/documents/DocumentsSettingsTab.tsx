// The area's settings tab "Dokumente": its own kinds and fields, the tax rates and
// number ranges (shared by all areas of the company, as the cards say) and the kinds'
// layouts.
import { LayoutsCard } from './layouts/LayoutsCard';
import { NumberRangesCard } from './NumberRangesCard';
import { OwnKindsCard } from './OwnKindsCard';
import { TaxRatesCard } from './TaxRatesCard';

export default function DocumentsSettingsTab() {
  return (
    <div className="space-y-4">
      <OwnKindsCard />
      <p className="text-xs text-fg-muted">Steuersätze und Nummernkreise gelten für alle Bereiche des Unternehmens.</p>
      <TaxRatesCard />
      <NumberRangesCard />
      <LayoutsCard />
    </div>
  );
}
