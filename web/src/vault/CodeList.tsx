// The ten emergency codes, shown once: one per line, to copy (overlay) or to print
// (settings), and the button that says they are kept.
import { useState } from 'react';
import { Button } from '@/shared/ui/Button';

export function CodeList({ codes, onDone, mode }: { codes: string[]; onDone: () => void; mode: 'kopieren' | 'drucken' }) {
  const [copied, setCopied] = useState(false);
  const copy = async () => {
    await navigator.clipboard?.writeText(codes.join('\n')).catch(() => undefined);
    setCopied(true);
    setTimeout(() => setCopied(false), 2000);
  };
  return (
    <div className="space-y-3">
      <pre data-testid="notfall-codes" className="rounded border border-line bg-subtle p-3 font-mono text-sm leading-6">
        {codes.join('\n')}
      </pre>
      <div className="flex flex-wrap gap-2">
        {mode === 'kopieren' ? (
          <Button onClick={() => void copy()}>{copied ? 'Kopiert' : 'Codes kopieren'}</Button>
        ) : (
          <Button onClick={() => window.print()}>Drucken</Button>
        )}
        <Button variant="primary" onClick={onDone}>
          {mode === 'kopieren' ? 'Ich habe sie gesichert' : 'Habe ich notiert'}
        </Button>
      </div>
    </div>
  );
}
