// "Auswertungen": the reports view with its tabs. The DATEV and archive tabs join later.
import { useState } from 'react';
import { EuerTab } from './EuerTab';
import { UstvaTab } from './UstvaTab';

const kTabs = [
  { key: 'ustva', label: 'Umsatzsteuer' },
  { key: 'euer', label: 'EÜR' },
] as const;

export default function ReportsView() {
  const [tab, setTab] = useState<(typeof kTabs)[number]['key']>('ustva');
  return (
    <div className="space-y-4 p-4">
      <h1 className="text-xl font-semibold">Auswertungen</h1>
      <div role="tablist" className="flex gap-2 border-b border-line">
        {kTabs.map((t) => (
          <button key={t.key} role="tab" aria-selected={tab === t.key} onClick={() => setTab(t.key)} className={`px-3 py-1.5 text-sm ${tab === t.key ? 'border-b-2 border-accent font-medium' : 'text-fg-muted'}`}>
            {t.label}
          </button>
        ))}
      </div>
      {tab === 'ustva' ? <UstvaTab /> : <EuerTab />}
    </div>
  );
}
