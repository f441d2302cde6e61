// The one modal frame: overlay, centred panel, title and optional description. Escape
// goes through the page's escape stack (most recent dialog first), never Radix's own.
import * as Dialog from '@radix-ui/react-dialog';
import type { ReactNode } from 'react';
import { useEscape } from '../feedback/escapeStack';
import { cn } from './cn';

export function Modal({
  title,
  description,
  onClose,
  className,
  titleClassName,
  outsideCloses = true,
  children,
}: {
  title: ReactNode;
  description?: ReactNode;
  /** Escape and a click outside; omit for a dialog that must be answered. */
  onClose?: () => void;
  className?: string;
  titleClassName?: string;
  /** A click beside the panel closes too (not for dialogs whose answer matters). */
  outsideCloses?: boolean;
  children: ReactNode;
}) {
  useEscape(() => onClose?.(), onClose !== undefined);
  return (
    <Dialog.Root open onOpenChange={(open) => (open ? null : onClose?.())}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content
          onEscapeKeyDown={(e) => e.preventDefault()}
          onPointerDownOutside={(e) => (outsideCloses ? null : e.preventDefault())}
          {...(description ? {} : { 'aria-describedby': undefined })}
          className={cn(
            'fixed left-1/2 top-1/2 z-50 max-h-[90vh] -translate-x-1/2 -translate-y-1/2 overflow-auto rounded-vk border border-line bg-surface p-5 shadow-2xl',
            className,
          )}
        >
          <Dialog.Title className={cn('text-lg font-semibold text-fg', titleClassName)}>{title}</Dialog.Title>
          {description ? <Dialog.Description className="mt-2 text-sm text-fg-muted">{description}</Dialog.Description> : null}
          {children}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
