// An AI failure as title and hint, in a red box that never blocks the rest of a view.
import { TriangleAlert } from 'lucide-react';
import { aiErrorText } from './callAi';

export function AiErrorBox({ error, extra }: { error: unknown; extra?: string }) {
  const { title, hint } = aiErrorText(error);
  return (
    <div role="alert" className="flex items-start gap-2 rounded-vk border border-danger/40 bg-danger-soft p-3 text-sm text-danger">
      <TriangleAlert size={16} aria-hidden className="mt-0.5 shrink-0" />
      <div>
        <p className="font-medium">{title}</p>
        <p className="mt-0.5 break-words">{hint}</p>
        {extra ? <p className="mt-1">{extra}</p> : null}
      </div>
    </div>
  );
}
