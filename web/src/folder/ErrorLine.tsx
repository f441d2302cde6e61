// "⟨was⟩ liess sich nicht laden." with the command's message below.
import { TriangleAlert } from 'lucide-react';
import { errorMessage } from '../shared/backendError';

export function ErrorLine({ what, error }: { what: string; error: unknown }) {
  return (
    <div role="alert" className="flex items-start gap-2 rounded-vk border border-danger/40 bg-danger-soft p-3 text-sm text-danger">
      <TriangleAlert size={16} aria-hidden className="mt-0.5 shrink-0" />
      <div>
        <p className="font-medium">{what} liess sich nicht laden.</p>
        <p className="mt-0.5 break-words">{errorMessage(error)}</p>
      </div>
    </div>
  );
}
