// A modal of the address book: title, content, and Escape through the shared stack.
import * as Dialog from '@radix-ui/react-dialog';
import type { ReactNode } from 'react';
import { useEscape } from '../../shared/feedback/escapeStack';

export function BookDialog({ title, onClose, children, wide }: { title: string; onClose: () => void; children: ReactNode; wide?: boolean }) {
  useEscape(onClose);
  return (
    <Dialog.Root open onOpenChange={(open) => (open ? undefined : onClose())}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content
          onEscapeKeyDown={(e) => e.preventDefault()}
          aria-describedby={undefined}
          className={
            'fixed left-1/2 top-1/2 z-50 max-h-[90vh] w-[95vw] -translate-x-1/2 -translate-y-1/2 overflow-y-auto rounded-vk border border-line bg-surface p-5 shadow-xl ' +
            (wide ? 'max-w-3xl' : 'max-w-lg')
          }
        >
          <Dialog.Title className="mb-4 text-lg font-semibold text-fg">{title}</Dialog.Title>
          {children}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

/** A labelled value of a detail view; nothing when there is no value. */
export function DetailField({ label, children }: { label: string; children: ReactNode }) {
  if (children === null || children === undefined || children === '' || children === false) return null;
  return (
    <div className="grid grid-cols-[9rem_1fr] gap-2 py-1 text-sm">
      <dt className="text-fg-muted">{label}</dt>
      <dd className="min-w-0 break-words text-fg">{children}</dd>
    </div>
  );
}

/** A round logo, or the initials in its place. */
export function Avatar({ logo, letters, size = 40 }: { logo?: string | null; letters: string; size?: number }) {
  const style = { width: size, height: size };
  if (logo && logo.startsWith('data:image/png')) return <img src={logo} alt="" style={style} className="shrink-0 rounded-full object-cover" />;
  return (
    <span style={style} className="flex shrink-0 items-center justify-center rounded-full bg-accent/15 text-sm font-semibold text-accent" aria-hidden>
      {letters || '?'}
    </span>
  );
}
