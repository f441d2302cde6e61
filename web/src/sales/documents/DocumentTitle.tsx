// The head line of a document: back to the list, number or "Neue …", kind and status.
import { ArrowLeft } from 'lucide-react';
import type { ReactNode } from 'react';
import { Button } from '../../shared/ui/Button';
import type { DocumentRow } from './documentRules';
import { StatusBadge } from './StatusBadge';

export function DocumentTitle({ d, label, onBack, children }: { d: DocumentRow; label: string; onBack: () => void; children?: ReactNode }) {
  const title = d.number ?? (d.doc_type === 'quote' ? 'Neues Angebot' : 'Neue Rechnung');
  return (
    <div className="flex flex-wrap items-center gap-3">
      <Button variant="ghost" aria-label="Zurück" onClick={onBack}>
        <ArrowLeft size={16} aria-hidden />
      </Button>
      <h1 className="text-2xl font-semibold tracking-tight">{title}</h1>
      <span className="text-sm text-fg-muted">{label}</span>
      <StatusBadge status={d.effective_status} />
      <div className="ml-auto flex flex-wrap gap-2">{children}</div>
    </div>
  );
}
