// "Programm": how the desktop program behaves on this computer — in a browser, the way
// to download it.
import { useEffect, useState } from 'react';
import { isDesktop } from '../../../shared/desktop';
import { usePref } from '../../../shared/prefs/usePref';
import { Card } from '../../../shared/ui/Card';
import { Select } from '../../../shared/ui/Select';
import { closeChoice, kCloseLabels, type CloseChoice } from '../CloseHandling';

export const kDownloadPage = '/programm';

function AutostartSwitch() {
  const autostart = window.velkorBridge?.autostart;
  const [on, setOn] = useState<boolean | null>(null);
  const [busy, setBusy] = useState(false);
  useEffect(() => {
    autostart?.isEnabled().then(setOn, () => setOn(false));
  }, [autostart]);
  const toggle = async () => {
    if (!autostart || on === null) return;
    const before = on;
    setOn(!before);
    setBusy(true);
    try {
      await (before ? autostart.disable() : autostart.enable());
      setOn(await autostart.isEnabled());
    } catch {
      setOn(before);
    } finally {
      setBusy(false);
    }
  };
  return (
    <button
      type="button"
      role="switch"
      aria-checked={on === true}
      aria-label="Mit Windows starten"
      disabled={on === null || busy}
      onClick={() => void toggle()}
      className={'relative h-6 w-11 rounded-full transition-colors ' + (on ? 'bg-accent' : 'bg-line')}
    >
      <span className={'absolute top-0.5 h-5 w-5 rounded-full bg-white transition-all ' + (on ? 'left-5' : 'left-0.5')} />
    </button>
  );
}

export function ProgramSection() {
  const [stored, setStored] = usePref<unknown>('desktop.beimSchliessen', 'fragen');
  if (!isDesktop()) {
    return (
      <Card title="Programm">
        <p className="text-sm text-fg-muted">Diese Einstellungen betreffen das Windows-Programm. Manche wirken sich auch hier im Browser aus.</p>
        <p className="mt-2 text-sm text-fg">
          Du bist gerade im Browser. Schließverhalten und Autostart gibt es nur im Windows-Programm —{' '}
          <a href={kDownloadPage} className="text-accent underline">
            hier herunterladen
          </a>
          .
        </p>
      </Card>
    );
  }
  return (
    <Card title="Programm">
      <p className="mb-4 text-sm text-fg-muted">Wie sich das Desktop-Programm auf diesem Rechner verhält.</p>
      <div className="space-y-5">
        <div className="grid gap-2 sm:grid-cols-[1fr_18rem] sm:items-center">
          <div>
            <p className="text-sm font-medium text-fg">Beim Schließen des Fensters</p>
            <p className="text-xs text-fg-muted">
              Im Hintergrund läuft das Programm weiter und meldet neue Mails, Termine und Erinnerungen — erreichbar über das Symbol unten rechts in
              der Taskleiste (eventuell hinter dem kleinen Pfeil verborgen).
            </p>
          </div>
          <Select
            aria-label="Beim Schließen des Fensters"
            value={closeChoice(stored)}
            onChange={(v) => setStored(v as CloseChoice)}
            options={(Object.keys(kCloseLabels) as CloseChoice[]).map((k) => ({ value: k, label: kCloseLabels[k] }))}
          />
        </div>
        <div className="grid gap-2 sm:grid-cols-[1fr_auto] sm:items-center">
          <div>
            <p className="text-sm font-medium text-fg">Mit Windows starten</p>
            <p className="text-xs text-fg-muted">
              Startet das Programm beim Anmelden automatisch mit — im Hintergrund, ohne dass ein Fenster aufspringt. Sinnvoll, wenn du Erinnerungen
              zuverlässig bekommen willst, ohne daran zu denken, das Programm zu öffnen.
            </p>
          </div>
          <AutostartSwitch />
        </div>
      </div>
    </Card>
  );
}

/** The notifications tab until its own settings exist: the program section. */
export default function NotificationsTab() {
  return <ProgramSection />;
}
