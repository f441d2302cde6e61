import { Inbox, type LucideIcon } from 'lucide-react';
import type { ReactNode } from 'react';

/** An empty result always says something; never an empty table without words. */
export function EmptyState({ text, icon: Icon = Inbox, children }: { text: string; icon?: LucideIcon; children?: ReactNode }) {
  return (
    <div className="flex flex-col items-center gap-2 px-4 py-8 text-center text-sm text-fg-muted">
      <Icon size={28} aria-hidden className="opacity-60" />
      <p>{text}</p>
      {children}
    </div>
  );
}
