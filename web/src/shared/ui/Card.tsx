import type { ReactNode } from 'react';
import { cn } from './cn';

export function Card({ title, children, className }: { title?: ReactNode; children: ReactNode; className?: string }) {
  return (
    <section className={cn('rounded-vk border border-line bg-surface p-4 sm:p-5', className)}>
      {title ? <h2 className="mb-3 text-base font-semibold text-fg">{title}</h2> : null}
      {children}
    </section>
  );
}
