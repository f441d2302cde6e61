// Desktop only: the close button reports here. The preference `desktop.beimSchliessen`
// decides: end, hide, or ask with the dialog below.
import { useEffect, useRef, useState } from 'react';
import { usePref } from '../../shared/prefs/usePref';
import { Button } from '../../shared/ui/Button';
import { Modal } from '../../shared/ui/Modal';

export type CloseChoice = 'fragen' | 'hintergrund' | 'beenden';

export const kCloseLabels: Record<CloseChoice, string> = {
  fragen: 'Jedes Mal fragen',
  hintergrund: 'In den Hintergrund (Symbol unten rechts)',
  beenden: 'Ganz beenden',
};

/** Any other stored value counts as asking. */
export function closeChoice(value: unknown): CloseChoice {
  return value === 'hintergrund' || value === 'beenden' ? value : 'fragen';
}

const hide = () => void window.velkorBridge?.window?.hide().catch(() => {});
const quit = () => void window.velkorBridge?.process?.exit(0).catch(() => {});

export function CloseHandling() {
  const [stored, setStored] = usePref<unknown>('desktop.beimSchliessen', 'fragen');
  const [asking, setAsking] = useState(false);
  const choice = useRef<CloseChoice>(closeChoice(stored));
  useEffect(() => {
    choice.current = closeChoice(stored);
  }, [stored]);

  useEffect(() => {
    const win = window.velkorBridge?.window;
    if (!win) return;
    let unsubscribe: (() => void) | null = null;
    let gone = false;
    win
      .onCloseRequested(() => {
        if (choice.current === 'beenden') quit();
        else if (choice.current === 'hintergrund') hide();
        else setAsking(true);
      })
      .then((u) => (gone ? u() : (unsubscribe = u)), () => {});
    return () => {
      gone = true;
      unsubscribe?.();
    };
  }, []);

  if (!asking) return null;
  return (
    <CloseDialog
      onChoose={(c, remember) => {
        if (remember) setStored(c);
        setAsking(false);
        if (c === 'beenden') quit();
        else hide();
      }}
    />
  );
}

export function CloseDialog({ onChoose }: { onChoose: (choice: 'hintergrund' | 'beenden', remember: boolean) => void }) {
  const [remember, setRemember] = useState(false);
  const text =
    'Im Hintergrund läuft das Programm weiter und meldet neue Mails, Termine und Erinnerungen. Du erreichst es dann über das Symbol unten rechts in der Taskleiste — eventuell verbirgt Windows es hinter dem kleinen Pfeil.';
  return (
    <Modal title="Velkor schließen?" description={text} onClose={() => onChoose('hintergrund', false)} outsideCloses={false} className="w-[min(30rem,calc(100vw-2rem))]">
      <label className="mt-4 flex items-start gap-2 text-sm text-fg">
        <input type="checkbox" checked={remember} onChange={(e) => setRemember(e.target.checked)} className="mt-0.5" />
        <span>
          Nicht mehr fragen — Auswahl merken
          <span className="block text-xs text-fg-muted">Lässt sich jederzeit unter Einstellungen → Programm ändern.</span>
        </span>
      </label>
      <div className="mt-5 flex justify-end gap-2">
        <Button onClick={() => onChoose('beenden', remember)}>Ganz beenden</Button>
        <Button variant="primary" autoFocus onClick={() => onChoose('hintergrund', remember)}>
          In den Hintergrund
        </Button>
      </div>
    </Modal>
  );
}
