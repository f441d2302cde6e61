// "?": the overview of the keyboard shortcuts.
import * as Dialog from '@radix-ui/react-dialog';
import { useEscape } from '../../shared/feedback/escapeStack';
import { Button } from '../../shared/ui/Button';

const kRows: readonly [string, string][] = [
  ['Strg/Cmd + K', 'Springen, anlegen oder suchen (Befehlspalette)'],
  ['Strg/Cmd + J', 'KI-Assistenten öffnen/schließen'],
  ['G, dann 1–9', 'Direkt zu einem Menüpunkt springen'],
  ['Strg/Cmd + Enter', 'Mail senden (im Editor)'],
  ['Strg/Cmd + „+"/„−"/„0"', 'Oberfläche vergrößern / verkleinern / zurücksetzen'],
  ['Esc', 'Dialog, Editor oder Vorschau schließen'],
  ['?', 'Diese Übersicht öffnen'],
];

export function ShortcutOverview({ onClose }: { onClose: () => void }) {
  useEscape(onClose);
  return (
    <Dialog.Root open onOpenChange={(o) => (o ? null : onClose())}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content
          onEscapeKeyDown={(e) => e.preventDefault()}
          aria-describedby={undefined}
          className="fixed left-1/2 top-1/2 z-50 w-[min(32rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 rounded-vk border border-line bg-surface p-5 shadow-2xl"
        >
          <Dialog.Title className="mb-3 text-lg font-semibold text-fg">Tastenkombinationen</Dialog.Title>
          <table className="w-full text-sm">
            <tbody>
              {kRows.map(([keys, meaning]) => (
                <tr key={keys} className="border-t border-line first:border-t-0">
                  <td className="py-1.5 pr-4 font-mono text-xs whitespace-nowrap text-fg">{keys}</td>
                  <td className="py-1.5 text-fg-muted">{meaning}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <div className="mt-4 flex justify-end">
            <Button onClick={onClose}>Schließen</Button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
