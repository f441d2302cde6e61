// One block of the tax view: loading, failure (nothing computed is shown) or content.
import { Loader2 } from 'lucide-react';
import type { ReactNode } from 'react';
import { errorMessage } from '@/shared/backendError';

export interface BlockQuery<T> {
  data: T | undefined;
  error: unknown;
}

export function TaxBlock<T>({ title, lead, what, query, children }: { title: string; lead?: ReactNode; what: string; query: BlockQuery<T>; children: (data: T) => ReactNode }) {
  return (
    <section aria-label={title} className="space-y-2 rounded-vk border border-line p-4 text-sm">
      <h2 className="text-base font-semibold">{title}</h2>
      {lead && <div className="text-fg-muted">{lead}</div>}
      {query.error ? (
        <div role="alert" className="rounded-vk border border-danger/40 bg-danger-soft p-3 text-danger">
          <p className="font-medium">{what}: nicht geladen.</p>
          <p>Hier steht bewusst nichts Gerechnetes: Eine leere Ansicht wäre nicht „nichts vorhanden", sondern „nichts geladen" — und das sieht man ihr nicht an.</p>
          <p className="mt-1 break-words">{errorMessage(query.error)}</p>
        </div>
      ) : query.data === undefined ? (
        <p role="status" aria-busy="true" className="flex items-center gap-2 text-fg-muted">
          <Loader2 size={16} className="animate-spin" aria-hidden /> {what} wird geladen …
        </p>
      ) : (
        children(query.data)
      )}
    </section>
  );
}

export function Warning({ children }: { children: ReactNode }) {
  return <p className="rounded-vk border border-warning/40 bg-warning-soft p-2 text-warning">{children}</p>;
}
