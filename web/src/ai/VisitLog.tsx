// The visit log's display: title and the totals' cost line, expandable into one line
// per call; "Leeren" empties only the display. Hidden while empty.
import { useState } from 'react';
import { costLine, formatDuration, type CallRecord } from './aiMoney';
import { CostLineView } from './CostLineView';

function clock(at: Date): string {
  return `${String(at.getHours()).padStart(2, '0')}:${String(at.getMinutes()).padStart(2, '0')} Uhr`;
}

export function VisitLog({ records, title = 'Diese Sitzung', onClear }: { records: readonly CallRecord[]; title?: string; onClear: () => void }) {
  const [open, setOpen] = useState(false);
  if (records.length === 0) return null;
  return (
    <div className="rounded-vk border border-line p-2 text-xs text-fg-muted">
      <div className="flex flex-wrap items-center gap-2">
        <button type="button" className="text-left" aria-expanded={open} onClick={() => setOpen(!open)}>
          {title}: {costLine(records)}
          {records.length === 1 ? ' · 1 Aufruf' : ''}
        </button>
        <button type="button" className="ml-auto underline" title="Setzt nur diese Anzeige zurück. Abgerechnet bleibt, was verbraucht wurde." onClick={onClear}>
          Leeren
        </button>
      </div>
      {open ? (
        <ul className="mt-2 grid gap-1">
          {records.map((r, i) => (
            <li key={`${r.at.getTime()}-${i}`}>
              {r.what}: <CostLineView calls={[r]} /> {clock(r.at)}
              {r.durationMs != null ? ` · ${formatDuration(r.durationMs)}` : ''}
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}
