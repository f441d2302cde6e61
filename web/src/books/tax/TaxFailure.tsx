// A tax figure that could not be computed shows no numbers at all: an empty form could
// not be told from a real zero month.
import { errorMessage } from '@/shared/backendError';
import { Button } from '@/shared/ui/Button';

export function TaxFailure({ what, error, onRetry }: { what: string; error: unknown; onRetry: () => void }) {
  return (
    <div role="alert" className="rounded-vk border border-danger/40 bg-danger-soft p-4 text-sm text-danger">
      <p className="font-medium">Die {what} konnte nicht berechnet werden</p>
      <p className="mt-1 break-words">{errorMessage(error)}</p>
      <p className="mt-1">
        Die Zahlen unten werden bewusst <strong>nicht</strong> angezeigt — ein leeres Formular wäre von einem echten Nullmonat nicht zu unterscheiden.
      </p>
      <Button className="mt-2" onClick={onRetry}>
        Erneut versuchen
      </Button>
    </div>
  );
}
