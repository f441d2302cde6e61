// An older backend lacks a table, column or procedure: the feature shows nothing
// instead of failing, and says which migration is missing.
import { DatabaseZap } from 'lucide-react';
import { BackendError, isMissingSchema } from './backendError';

export interface Degraded<T> {
  data: T;
  /** The missing migration's number ("0229"), or null when all is there. */
  missing: string | null;
}

/**
 * The answer's data, or `empty` with the migration named when the backend lacks the
 * table, column or procedure. Any other error is thrown on.
 */
export function degradeMissing<T>(
  res: { data: T | null; error: { code?: string | null; message?: string | null } | null },
  empty: T,
  migration: string,
): Degraded<T> {
  if (res.error) {
    if (isMissingSchema(res.error)) return { data: empty, missing: migration };
    throw new BackendError(res.error);
  }
  return { data: res.data ?? empty, missing: null };
}

export function missingMigrationText(migration: string): string {
  return `Diese Funktion braucht eine neuere Datenbank: Migration ${migration} fehlt auf dem Server.`;
}

export function MissingMigrationNote({ migration }: { migration: string }) {
  return (
    <p role="note" className="flex items-center gap-2 rounded-vk border border-warning/40 bg-warning-soft p-3 text-sm text-warning">
      <DatabaseZap size={16} aria-hidden className="shrink-0" />
      {missingMigrationText(migration)}
    </p>
  );
}
