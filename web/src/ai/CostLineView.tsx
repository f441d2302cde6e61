// The cost line under AI results, with the explanation of an estimated amount.
import { Info } from 'lucide-react';
import { useState } from 'react';
import { costLine, kEstimateInfo, type CallRecord } from './aiMoney';

export function CostLineView({ calls }: { calls: readonly CallRecord[] }) {
  const [why, setWhy] = useState(false);
  const line = costLine(calls);
  return (
    <p className="text-xs text-fg-muted">
      {line}
      {line.startsWith('ca. ') ? (
        <button type="button" className="ml-1 inline-flex align-middle" aria-label="Warum steht dort ein ca.?" title="Warum steht dort ein ca.?" onClick={() => setWhy(!why)}>
          <Info size={12} aria-hidden />
        </button>
      ) : null}
      {why ? <span className="mt-1 block">{kEstimateInfo}</span> : null}
    </p>
  );
}
