import * as Dialog from '@radix-ui/react-dialog';
import { AlertTriangle, CheckCircle2, Info } from 'lucide-react';
import { useId, useState, type KeyboardEvent } from 'react';
import { Button } from '../ui/Button';
import { Input, Label, Textarea } from '../ui/Input';
import { useEscape } from './escapeStack';
import type { AlertOptions, ConfirmOptions, DialogVariant, PromptOptions } from './feedbackTypes';

export type DialogRequest =
  | { kind: 'confirm'; options: ConfirmOptions; resolve: (ok: boolean) => void }
  | { kind: 'alert'; options: AlertOptions; resolve: () => void }
  | { kind: 'prompt'; options: PromptOptions; resolve: (value: string | null) => void };

const kIcon: Record<DialogVariant, typeof Info> = { default: Info, success: CheckCircle2, danger: AlertTriangle };
const kIconTone: Record<DialogVariant, string> = {
  default: 'text-accent',
  success: 'text-success',
  danger: 'text-danger',
};
const kButton: Record<DialogVariant, 'primary' | 'success' | 'danger'> = {
  default: 'primary',
  success: 'success',
  danger: 'danger',
};

/** The one open dialog. `onDone` closes it; the request's promise is answered first. */
export function FeedbackDialog({ request, onDone }: { request: DialogRequest; onDone: () => void }) {
  const fieldId = useId();
  const errorId = useId();
  const { options } = request;
  const variant = options.variant ?? 'default';
  const prompt = request.kind === 'prompt' ? request.options : null;
  const [value, setValue] = useState(prompt?.defaultValue ?? '');
  const [error, setError] = useState<string | null>(null);

  const cancel = () => {
    if (request.kind === 'confirm') request.resolve(false);
    else if (request.kind === 'alert') request.resolve();
    else request.resolve(null);
    onDone();
  };
  const accept = () => {
    if (request.kind === 'confirm') request.resolve(true);
    else if (request.kind === 'alert') request.resolve();
    else {
      const problem = request.options.validate?.(value);
      if (problem) {
        setError(problem);
        return;
      }
      request.resolve(value);
    }
    onDone();
  };
  useEscape(cancel);

  // Enter confirms, except in a multi-line field and on a focused button (which
  // presses itself).
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== 'Enter' || e.nativeEvent.isComposing) return;
    const target = e.target as HTMLElement;
    if (target.tagName === 'BUTTON' || target.tagName === 'TEXTAREA') return;
    e.preventDefault();
    accept();
  };

  const Icon = kIcon[variant];
  const acceptLabel =
    request.kind === 'confirm'
      ? (request.options.confirmLabel ?? 'OK')
      : request.kind === 'alert'
        ? (request.options.buttonLabel ?? 'Verstanden')
        : (request.options.confirmLabel ?? 'Übernehmen');

  return (
    <Dialog.Root open>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-black/40" />
        <Dialog.Content
          data-variant={variant}
          onKeyDown={onKeyDown}
          onEscapeKeyDown={(e) => e.preventDefault() /* the escape stack decides */}
          onPointerDownOutside={(e) => e.preventDefault()}
          aria-describedby={options.message ? undefined : undefined}
          className="fixed top-1/2 left-1/2 z-50 w-[calc(100vw-2rem)] max-w-md -translate-x-1/2 -translate-y-1/2 rounded-vk border border-line bg-surface p-5 text-fg shadow-xl"
        >
          <div className="flex gap-3">
            <Icon size={22} aria-hidden className={`mt-0.5 shrink-0 ${kIconTone[variant]}`} />
            <div className="min-w-0 flex-1">
              <Dialog.Title className="text-base font-semibold">{options.title}</Dialog.Title>
              {options.message ? (
                <Dialog.Description className="mt-1 text-sm whitespace-pre-line text-fg-muted">
                  {options.message}
                </Dialog.Description>
              ) : (
                <Dialog.Description className="sr-only">{options.title}</Dialog.Description>
              )}
              {prompt ? (
                <div className="mt-4">
                  {prompt.label ? <Label htmlFor={fieldId}>{prompt.label}</Label> : null}
                  {prompt.multiline ? (
                    <Textarea
                      id={fieldId}
                      autoFocus
                      value={value}
                      placeholder={prompt.placeholder}
                      aria-invalid={error ? true : undefined}
                      aria-describedby={error ? errorId : undefined}
                      onChange={(e) => {
                        setValue(e.target.value);
                        setError(null);
                      }}
                    />
                  ) : (
                    <Input
                      id={fieldId}
                      autoFocus
                      type={prompt.type ?? 'text'}
                      value={value}
                      placeholder={prompt.placeholder}
                      aria-invalid={error ? true : undefined}
                      aria-describedby={error ? errorId : undefined}
                      onChange={(e) => {
                        setValue(e.target.value);
                        setError(null);
                      }}
                    />
                  )}
                  {error ? (
                    <p id={errorId} role="alert" className="mt-1 text-sm text-danger">
                      {error}
                    </p>
                  ) : null}
                </div>
              ) : null}
            </div>
          </div>
          <div className="mt-5 flex flex-wrap justify-end gap-2">
            {request.kind !== 'alert' ? (
              <Button variant="secondary" onClick={cancel}>
                {request.options.cancelLabel ?? 'Abbrechen'}
              </Button>
            ) : null}
            <Button variant={kButton[variant]} onClick={accept} autoFocus={!prompt}>
              {acceptLabel}
            </Button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
