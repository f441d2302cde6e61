// Above the view: in a browser the note that a newer version is out; in the desktop
// program the note that the data is newer than the program.
import { useQuery } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { dataOrThrow } from '../../shared/backendError';
import { usePref } from '../../shared/prefs/usePref';
import { Button } from '../../shared/ui/Button';
import { kDataLevel, kVersion } from '../../shared/version';
import { homeClient } from '../backend/clientRegistry';
import { isNewerVersion } from './versionCompare';

export const kVersionPollMs = 10 * 60_000;
/** Is the database ahead of the level this build was made for? Levels are numbers. */
export function dataIsNewer(serverLevel: string, builtFor: string = kDataLevel): boolean {
  const server = Number(serverLevel);
  const built = Number(builtFor);
  return Number.isFinite(server) && Number.isFinite(built) && server > built;
}

async function readPublishedVersion(): Promise<string | null> {
  const res = await fetch(`/fassung.json?t=${Date.now()}`, { cache: 'no-store' });
  if (!res.ok) return null;
  const body = (await res.json()) as { version?: unknown };
  return typeof body.version === 'string' ? body.version : null;
}

export function NewVersionBanner() {
  const [published, setPublished] = useState<string | null>(null);
  useEffect(() => {
    const check = () => {
      if (document.visibilityState !== 'visible') return;
      readPublishedVersion().then(setPublished, () => {});
    };
    check();
    const timer = setInterval(check, kVersionPollMs);
    window.addEventListener('focus', check);
    document.addEventListener('visibilitychange', check);
    return () => {
      clearInterval(timer);
      window.removeEventListener('focus', check);
      document.removeEventListener('visibilitychange', check);
    };
  }, []);
  if (!published || !isNewerVersion(published, kVersion)) return null;
  return (
    <div role="status" className="flex flex-wrap items-center gap-3 border-b border-line bg-warning-soft px-4 py-2 text-sm text-fg">
      <span className="flex-1">
        Fassung {published} ist da — diese Seite läuft noch auf {kVersion}.
      </span>
      <Button size="sm" variant="primary" onClick={() => window.location.reload()}>
        Jetzt neu laden
      </Button>
    </div>
  );
}

export function DataLevelBanner() {
  const [dismissed, setDismissed] = usePref<string | null>('desktop.rueckstand.weg', null);
  const level = useQuery({
    queryKey: ['schema_stand'],
    staleTime: 300_000,
    queryFn: async () => String(dataOrThrow(await homeClient().rpc('schema_stand'))),
  });
  const stand = level.data;
  if (!stand || !dataIsNewer(stand) || dismissed === stand) return null;
  return (
    <div role="status" className="border-b border-line bg-warning-soft px-4 py-2 text-sm text-fg">
      <p className="font-medium">Dieses Programm ist älter als deine Daten.</p>
      <p className="text-fg-muted">
        Gebaut für Datenstand {kDataLevel}, deine Datenbank ist bei {stand}. Einzelne Ansichten können dadurch leer bleiben oder falsch
        rechnen. Im Browser hast du sofort den aktuellen Stand; für das Programm ist ein neuer Build nötig.
      </p>
      <Button size="sm" variant="ghost" className="mt-1" onClick={() => setDismissed(stand)}>
        Ausblenden
      </Button>
    </div>
  );
}
