// The folder's state block: the folder choice while none is set up, a card while the
// folder is unreachable followed by the choice (a moved folder is pointed to again
// here; in a browser the choice alone, to permit it again), a spinner while it is read
// (and the first read started on its own), and the state strip once it is read.
// `children` receives the read state and shows below the strip. Place it inside FolderGate.
import type { ReactNode } from 'react';
import { folderAccess } from '../shared/desktop';
import { Button } from '../shared/ui/Button';
import { Card } from '../shared/ui/Card';
import { ErrorLine } from './ErrorLine';
import { FolderChoice, type BrowserFolderChoice } from './FolderChoice';
import { useAutoBuild, useBuildIndex, useFolderState } from './folderQueries';
import { FolderReading, FolderStateStrip } from './FolderStateStrip';
import type { ReadyState } from './folderTypes';

export interface FolderStatusProps {
  compact?: boolean;
  /** Whether the gate is open; FolderGate shows its children only then. */
  gateOpen?: boolean;
  browser?: BrowserFolderChoice;
  children?: (stand: ReadyState) => ReactNode;
}

export function FolderStatus({ compact = false, gateOpen = true, browser, children }: FolderStatusProps) {
  const state = useFolderState();
  const build = useBuildIndex();
  const auto = useAutoBuild(state.data, state.dataUpdatedAt, gateOpen, build);
  if (state.error) return <ErrorLine what="Der Zustand des Vedizedazes" error={state.error} />;
  if (!state.data) return null;
  const buildError = build.error ? <ErrorLine what="Der Ordner" error={build.error} /> : null;
  switch (state.data.zustand) {
    case 'NichtEingerichtet':
      return <FolderChoice browser={browser} />;
    case 'WurzelUnerreichbar':
      if (folderAccess() !== 'desktop') return <FolderChoice browser={browser} />;
      return (
        <>
          <Card title="Der TAM-Ordner ist gerade nicht erreichbar">
            <p className="text-sm text-fg">Vermutlich läuft Google Drive gerade nicht. Zuletzt lag er hier:</p>
            <p className="mt-1 break-all font-mono text-xs text-fg-muted">{state.data.zuletzt_hier}</p>
            <Button className="mt-3" onClick={auto.rebuild} disabled={build.isPending}>
              Nochmal versuchen
            </Button>
            {buildError ? <div className="mt-3">{buildError}</div> : null}
          </Card>
          <FolderChoice browser={browser} />
        </>
      );
    case 'Laeuft':
      return (
        <>
          <FolderReading bisher={state.data.bisher} />
          {buildError}
          {buildError && !build.isPending ? (
            <Button size="sm" onClick={auto.rebuild}>
              Neu einlesen
            </Button>
          ) : null}
        </>
      );
    case 'Bereit':
      return (
        <>
          <FolderStateStrip stand={state.data} running={build.isPending} onRebuild={auto.rebuild} compact={compact} />
          {buildError}
          {children?.(state.data)}
        </>
      );
  }
}
