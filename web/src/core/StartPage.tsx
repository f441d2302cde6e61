// The application frame until its views exist: who is signed in, which build this is
// and whether the server answers.
import { CircleCheck, LayoutGrid, LogOut } from 'lucide-react';
import { QueryState } from '../shared/QueryState';
import { Badge } from '../shared/ui/Badge';
import { Button } from '../shared/ui/Button';
import { Card } from '../shared/ui/Card';
import { kBuildMark, kBuiltAt, kVersion } from '../shared/version';
import { useServerState } from './useServerState';

export interface SignedInPerson {
  email: string;
  name: string;
  areas: string[];
  onSignOut: () => void;
}

export function StartPage({
  serverVersion,
  signedIn,
  children,
}: {
  serverVersion: string | null;
  signedIn: SignedInPerson;
  children?: React.ReactNode;
}) {
  const level = useServerState();
  return (
    <main className="mx-auto flex min-h-screen w-full max-w-3xl flex-col gap-5 px-4 py-10 sm:px-6 sm:py-16">
      <header className="flex items-center gap-3">
        <img src="/icon.svg" alt="" width={40} height={40} className="rounded-vk" />
        <div>
          <h1 className="text-2xl font-semibold tracking-tight text-fg">Velkor</h1>
          <p className="text-sm text-fg-muted">Dein internes Unternehmens-OS — CRM, Aufträge, Rechnungen, Mail, KI.</p>
        </div>
      </header>

      <Card title="Angemeldet">
        <div className="flex flex-wrap items-center justify-between gap-3">
          <p className="text-sm text-fg">
            Angemeldet als {signedIn.name ? <>{signedIn.name} · </> : null}
            <strong data-testid="angemeldet-als">{signedIn.email}</strong>
            {signedIn.areas.length ? <> · Bereiche: {signedIn.areas.join(', ')}</> : null}
          </p>
          <Button variant="secondary" onClick={signedIn.onSignOut}>
            <LogOut size={16} aria-hidden />
            Abmelden
          </Button>
        </div>
      </Card>

      {children}

      <Card title="Server">
        <QueryState query={level} what="Server">
          {(stand) => (
            <p data-testid="server-status" className="flex flex-wrap items-center gap-2 text-sm text-fg">
              <CircleCheck size={18} aria-hidden className="text-success" />
              Server antwortet.
              <Badge tone="success">Datenstand {stand}</Badge>
              {serverVersion ? <Badge>Server-Fassung {serverVersion}</Badge> : null}
            </p>
          )}
        </QueryState>
      </Card>

      <Card title="Diese Fassung">
        <dl className="grid grid-cols-[auto_1fr] gap-x-6 gap-y-1 text-sm">
          <dt className="text-fg-muted">Fassung</dt>
          <dd data-testid="version" className="font-medium text-fg">{kVersion}</dd>
          <dt className="text-fg-muted">Baukennung</dt>
          <dd className="font-mono text-fg">{kBuildMark}</dd>
          <dt className="text-fg-muted">Gebaut</dt>
          <dd className="text-fg">{new Date(kBuiltAt).toLocaleString('de-DE', { dateStyle: 'medium', timeStyle: 'short' })} Uhr</dd>
        </dl>
      </Card>

      <div>
        <Button asChild variant="secondary">
          <a href="/oberflaeche">
            <LayoutGrid size={16} aria-hidden />
            Bausteine der Oberfläche
          </a>
        </Button>
      </div>
    </main>
  );
}
