// Every data block says what is going on: loading, a failure ("⟨was⟩: nicht geladen."
// with the message; a locked vault as "Der Tresor ist zu."), or emptiness in words.
import { Loader2, Lock, TriangleAlert } from 'lucide-react';
import type { ReactNode } from 'react';
import { errorMessage, isVaultLocked } from './backendError';
import { EmptyState } from './ui/EmptyState';

export interface QueryLike<T> {
  data: T | undefined;
  error: unknown;
  isPending: boolean;
}

export interface QueryStateProps<T> {
  query: QueryLike<T>;
  /** What is loaded, for the failure text: "Rechnungen" → "Rechnungen: nicht geladen." */
  what: string;
  /** Text for an empty result. */
  empty?: string;
  isEmpty?: (data: T) => boolean;
  children: (data: T) => ReactNode;
}

const defaultIsEmpty = (data: unknown) =>
  data === null || data === undefined || (Array.isArray(data) && data.length === 0);

export function QueryState<T>({ query, what, empty = 'Hier liegt nichts vor.', isEmpty = defaultIsEmpty, children }: QueryStateProps<T>) {
  if (query.error) {
    if (isVaultLocked(query.error)) {
      return (
        <div role="status" className="flex items-center gap-2 rounded-vk border border-line bg-subtle p-4 text-sm text-fg">
          <Lock size={16} aria-hidden />
          Der Tresor ist zu.
        </div>
      );
    }
    return (
      <div role="alert" className="flex items-start gap-2 rounded-vk border border-danger/40 bg-danger-soft p-4 text-sm text-danger">
        <TriangleAlert size={16} aria-hidden className="mt-0.5 shrink-0" />
        <div>
          <p className="font-medium">{what}: nicht geladen.</p>
          <p className="mt-0.5 break-words">{errorMessage(query.error)}</p>
        </div>
      </div>
    );
  }
  if (query.isPending || query.data === undefined) {
    return (
      <div role="status" aria-busy="true" className="flex items-center gap-2 p-4 text-sm text-fg-muted">
        <Loader2 size={16} aria-hidden className="animate-spin" />
        Wird geladen …
      </div>
    );
  }
  if (isEmpty(query.data)) return <EmptyState text={empty} />;
  return <>{children(query.data)}</>;
}
