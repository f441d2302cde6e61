// The frame of every page before the application: logo, a card with the page, and at
// the foot the version and whether the server answers.
import type { ReactNode } from 'react';
import { kVersion } from '../../shared/version';
import { useServerState } from '../useServerState';

export function AuthLayout({ title, lead, children }: { title: string; lead?: ReactNode; children: ReactNode }) {
  return (
    <main className="mx-auto flex min-h-screen w-full max-w-md flex-col justify-center gap-6 px-4 py-10">
      <header className="flex items-center gap-3">
        <img src="/icon.svg" alt="" width={36} height={36} className="rounded-vk" />
        <span className="text-lg font-semibold tracking-tight text-fg">Velkor</span>
      </header>
      <section className="rounded-vk border border-line bg-surface p-6 shadow-sm">
        <h1 className="text-xl font-semibold text-fg">{title}</h1>
        {lead ? <div className="mt-1 text-sm text-fg-muted">{lead}</div> : null}
        <div className="mt-5">{children}</div>
      </section>
      <AuthFooter />
    </main>
  );
}

function AuthFooter() {
  const level = useServerState();
  return (
    <footer className="flex flex-wrap gap-x-3 text-xs text-fg-muted">
      <span>
        Fassung <span data-testid="version">{kVersion}</span>
      </span>
      {level.isSuccess ? (
        <span data-testid="server-status">Server antwortet. Datenstand {level.data}</span>
      ) : level.isError ? (
        <span className="text-danger">Server: nicht geladen.</span>
      ) : null}
    </footer>
  );
}

export function ErrorBox({ children }: { children: ReactNode }) {
  return (
    <p role="alert" className="rounded-vk border border-danger bg-danger-soft px-3 py-2 text-sm text-danger">
      {children}
    </p>
  );
}
