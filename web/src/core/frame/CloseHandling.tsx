// Desktop only: the close button reports here. The preference `desktop.beimSchliessen`
// decides: end, hide, or ask with the dialog below.
import * as Dialog from '@radix-ui/react-dialog';
import { useEffect, useRef, useState } from 'react';
import { useEscape } from '../../shared/feedback/escapeStack';
import { usePref } from '../../shared/prefs/usePref';
import { Button } from '../../shared/ui/Button';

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
  useEscape(() => onChoose('hintergrund', false));
  return (
    <Dialog.Root open>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content
          onEscapeKeyDown={(e) => e.preventDefault()}
          className="fixed left-1/2 top-1/2 z-50 w-[min(30rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 rounded-vk border border-line bg-surface p-5 shadow-2xl"
        >
          <Dialog.Title className="text-lg font-semibold text-fg">Velkor schließen?</Dialog.Title>
          <Dialog.Description className="mt-2 text-sm text-fg-muted">
            Im Hintergrund läuft das Programm weiter und meldet neue Mails, Termine und Erinnerungen. Du erreichst es dann über das Symbol unten
            rechts in der Taskleiste — eventuell verbirgt Windows es hinter dem kleinen Pfeil.
          </Dialog.Description>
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
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
