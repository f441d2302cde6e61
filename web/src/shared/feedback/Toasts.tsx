import { CheckCircle2, Info, X, XCircle } from 'lucide-react';
import { cn } from '../ui/cn';
import type { ToastAction, ToastKind } from './feedbackTypes';

export interface ToastItem {
  id: number;
  text: string;
  kind: ToastKind;
  action?: ToastAction;
}

const kStyle: Record<ToastKind, string> = {
  default: 'border-line',
  success: 'border-success/50',
  danger: 'border-danger/60',
};

export function Toasts({ items, onClose }: { items: ToastItem[]; onClose: (id: number) => void }) {
  return (
    <div
      aria-live="polite"
      className="pointer-events-none fixed top-3 right-3 left-3 z-[60] flex flex-col items-end gap-2 sm:left-auto sm:w-96"
    >
      {items.map((t) => {
        const Icon = t.kind === 'success' ? CheckCircle2 : t.kind === 'danger' ? XCircle : Info;
        return (
          <div
            key={t.id}
            role={t.kind === 'danger' ? 'alert' : 'status'}
            data-kind={t.kind}
            className={cn(
              'pointer-events-auto flex w-full items-start gap-3 rounded-vk border bg-surface p-3 text-sm text-fg shadow-lg',
              kStyle[t.kind],
            )}
          >
            <Icon
              size={18}
              aria-hidden
              className={cn(
                'mt-0.5 shrink-0',
                t.kind === 'success' ? 'text-success' : t.kind === 'danger' ? 'text-danger' : 'text-fg-muted',
              )}
            />
            <p className="min-w-0 flex-1 break-words">{t.text}</p>
            {t.action ? (
              <button
                type="button"
                className="shrink-0 font-medium text-accent hover:underline"
                onClick={() => {
                  t.action?.onClick();
                  onClose(t.id);
                }}
              >
                {t.action.label}
              </button>
            ) : null}
            <button type="button" aria-label="Schließen" className="shrink-0 text-fg-muted hover:text-fg" onClick={() => onClose(t.id)}>
              <X size={16} />
            </button>
          </div>
        );
      })}
    </div>
  );
}
