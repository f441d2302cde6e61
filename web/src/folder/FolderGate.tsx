// The gate frame around the folder view. In the desktop program the content shows only
// while the gate is open, with a strip that says for whom and how long; a closed gate
// shows how to open it instead. In a browser the gate is not checked, and the footer
// says why.
import { useQueryClient } from '@tanstack/react-query';
import { Info, LockKeyhole, LockKeyholeOpen } from 'lucide-react';
import { useState, type ReactNode } from 'react';
import { folderAccess } from '../shared/desktop';
import { Button } from '../shared/ui/Button';
import { Card } from '../shared/ui/Card';
import { cn } from '../shared/ui/cn';
import { ErrorLine } from './ErrorLine';
import { invalidateFolderQueries, useFolderGate, useMachineSettings } from './folderQueries';
import { gateToolCommand, remainingIsShort, remainingText } from './folderTexts';
import type { GateRecord } from './folderTypes';

export interface FolderGateProps {
  children: ReactNode;
}

export function FolderGate({ children }: FolderGateProps) {
  if (folderAccess() !== 'desktop') {
    return (
      <>
        {children}
        <BrowserGateNote />
      </>
    );
  }
  return <DesktopGate>{children}</DesktopGate>;
}

function DesktopGate({ children }: { children: ReactNode }) {
  const gate = useFolderGate();
  if (gate.error) return <ErrorLine what="Der Zustand der Schleuse" error={gate.error} />;
  if (!gate.data) return null;
  if (!gate.data.offen) return <ClosedGate gate={gate.data} />;
  return (
    <>
      <OpenGateStrip gate={gate.data} />
      {children}
    </>
  );
}

export function OpenGateStrip({ gate }: { gate: GateRecord }) {
  return (
    <div role="status" className="mb-3 flex flex-wrap items-center gap-2 text-sm text-fg-muted">
      <LockKeyholeOpen size={14} aria-hidden className="text-success" />
      <span>
        Schleuse offen
        {gate.kennung ? ` für ${gate.kennung}` : ''}
      </span>
      <span className={cn(remainingIsShort(gate.rest_minuten) && 'font-medium text-warning')}>
        {remainingText(gate.rest_minuten)}
      </span>
    </div>
  );
}

export function ClosedGate({ gate }: { gate: GateRecord }) {
  const client = useQueryClient();
  const settings = useMachineSettings();
  const reason = gate.grund || 'Für diesen Rechner und Benutzer ist keine Sitzung offen.';
  return (
    <Card
      title={
        <span className="flex items-center gap-2">
          <LockKeyhole size={16} aria-hidden />
          Die TAM-Schleuse ist zu
        </span>
      }
    >
      <p className="text-sm text-fg">
        {reason} Solange sie zu ist, zeigt diese Rubrik nichts aus dem Ordner — weder Zahlen noch Dateinamen.
      </p>
      <p className="mt-3 text-sm font-medium text-fg">So schliesst du auf:</p>
      <pre className="mt-1 overflow-x-auto rounded-vk bg-subtle p-2 text-xs text-fg">
        {gateToolCommand(settings.data?.tam_wurzel ?? null)}
      </pre>
      <p className="mt-2 text-sm text-fg-muted">
        Es öffnet sich ein Passwortfenster. Danach hier auf „Erneut prüfen“ klicken — die Sitzung bleibt dann offen, bis
        sie von selbst abläuft.
      </p>
      {gate.sitzung_vorhanden && !gate.schluessel_vorhanden ? (
        <p className="mt-2 text-sm text-fg">
          Es liegt eine Sitzung im Ordner, aber der Schlüssel dazu gehört einem anderen Rechner. Genau dafür ist die
          Schleuse gebaut: Ein Aufschliessen bei einem von euch öffnet nicht bei den anderen beiden.
        </p>
      ) : null}
      <Button className="mt-3" variant="primary" onClick={() => void invalidateFolderQueries(client)}>
        Erneut prüfen
      </Button>
    </Card>
  );
}

export function BrowserGateNote() {
  const [open, setOpen] = useState(false);
  return (
    <footer className="mt-4 text-xs text-fg-muted">
      <span>Die TAM-Schleuse wird hier nicht geprüft.</span>{' '}
      <button
        type="button"
        className="inline-flex items-center gap-1 underline"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <Info size={12} aria-hidden />
        Warum im Browser kein Schleusentor steht
      </button>
      {open ? (
        <div role="note" className="mt-2 rounded-vk border border-line bg-surface p-3 text-sm text-fg">
          <p>
            Die Schleuse bindet eine Sitzung an Rechner und Benutzer: über einen Sitzungseintrag im Drive und einen
            örtlichen Schlüssel im Systemordner dieses Rechners. An beides kommt ein Browser nicht heran.
          </p>
          <p className="mt-2">
            Was die Daten im Browser schützt, sind die Anmeldung, die Mitgliedschaft und der Ordner, den du selbst
            ausgewählt hast.
          </p>
          <p className="mt-2">
            Das installierte Programm setzt die Schleuse in seinen örtlichen Befehlen durch — nicht nur in der Oberfläche.
          </p>
        </div>
      ) : null}
    </footer>
  );
}
