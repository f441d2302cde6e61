// The strip above a read folder: how old the index is (a coloured dot), who read it,
// how long it took, and "Neu einlesen". Below it the notices when the root looks
// different from the index or the walk stopped early. The age follows the clock
// (every 30 s) unless `nowMs` fixes it.
import { Loader2, RefreshCw } from 'lucide-react';
import { useEffect, useState } from 'react';
import { Button } from '../shared/ui/Button';
import { cn } from '../shared/ui/cn';
import { ageText, ageTone, entriesText, type Tone } from './folderTexts';
import type { ReadyState } from './folderTypes';

const kDot: Record<Tone, string> = {
  success: 'bg-success',
  warning: 'bg-warning',
  danger: 'bg-danger',
  muted: 'bg-fg-muted',
};

export interface FolderStateStripProps {
  stand: ReadyState;
  /** A build is running: the button spins. */
  running: boolean;
  onRebuild: () => void;
  /** Only dot, age and button. */
  compact?: boolean;
  nowMs?: number;
}

// The age moves on while the strip is shown.
function useNow(everyMs: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), everyMs);
    return () => clearInterval(timer);
  }, [everyMs]);
  return now;
}

export function FolderStateStrip({ stand, running, onRebuild, compact = false, nowMs }: FolderStateStripProps) {
  const clock = useNow(30_000);
  nowMs ??= clock;
  const tone = ageTone(stand.gebaut_am, nowMs);
  const changed = stand.wurzel_eintraege_jetzt !== null && stand.wurzel_eintraege_jetzt !== stand.wurzel_eintraege_damals;
  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap items-center gap-2 text-sm text-fg-muted">
        <span aria-hidden data-tone={tone} className={cn('inline-block h-2 w-2 rounded-full', kDot[tone])} />
        <span>Stand: {ageText(stand.gebaut_am, nowMs)}</span>
        {!compact && stand.rechner ? <span>von {stand.rechner}</span> : null}
        {!compact ? <span>({stand.dauer_ms} ms)</span> : null}
        <Button size="sm" variant="ghost" onClick={onRebuild} disabled={running}>
          <RefreshCw size={14} aria-hidden className={cn(running && 'animate-spin')} />
          Neu einlesen
        </Button>
      </div>
      {!compact && changed ? (
        <div role="status" className="flex flex-wrap items-center gap-2 rounded-vk bg-warning-soft p-2 text-sm text-fg">
          <span>
            Der Ordner sieht anders aus als dieser Stand ({entriesText(stand.wurzel_eintraege_jetzt ?? 0)} in der Wurzel,{' '}
            {stand.wurzel_eintraege_damals} im gemerkten Stand).
          </span>
          <Button size="sm" onClick={onRebuild} disabled={running}>
            Jetzt neu einlesen
          </Button>
        </div>
      ) : null}
      {!compact && stand.gedeckelt ? (
        <p role="status" className="rounded-vk bg-warning-soft p-2 text-sm text-fg">
          Der Ordner ist grösser als erwartet — es wurde nur ein Teil eingelesen. Die Zahlen unten sind unvollständig.
        </p>
      ) : null}
    </div>
  );
}

export function FolderReading({ bisher }: { bisher: number }) {
  return (
    <div role="status" aria-busy="true" className="flex items-center gap-2 p-4 text-sm text-fg-muted">
      <Loader2 size={16} aria-hidden className="animate-spin" />
      <span>Der Ordner wird gelesen …</span>
      {bisher > 0 ? <span>{entriesText(bisher)}</span> : null}
    </div>
  );
}
