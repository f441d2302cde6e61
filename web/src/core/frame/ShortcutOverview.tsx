// "?": the overview of the keyboard shortcuts.
import { Button } from '../../shared/ui/Button';
import { Modal } from '../../shared/ui/Modal';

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
  return (
    <Modal title="Tastenkombinationen" onClose={onClose} className="w-[min(32rem,calc(100vw-2rem))]" titleClassName="mb-3">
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
    </Modal>
  );
}
