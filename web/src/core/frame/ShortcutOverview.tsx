// "?": the overview of the keyboard shortcuts. A shortcut whose feature is not built
// yet is not listed: it would do nothing.
import { Button } from '../../shared/ui/Button';
import { Modal } from '../../shared/ui/Modal';
import { isBuilt, kBuiltFeatures } from './viewTable';

/** Keys, meaning, and whether what they do exists. */
export function shortcutRows(): [string, string][] {
  const rows: [string, string, boolean][] = [
    ['Strg/Cmd + K', 'Springen, anlegen oder suchen (Befehlspalette)', true],
    ['Strg/Cmd + J', 'KI-Assistenten öffnen/schließen', kBuiltFeatures.assistent],
    ['G, dann 1–9', 'Direkt zu einem Menüpunkt springen', true],
    ['Strg/Cmd + Enter', 'Mail senden (im Editor)', isBuilt('mail')],
    ['Strg/Cmd + „+“/„−“/„0“', 'Oberfläche vergrößern / verkleinern / zurücksetzen', true],
    ['Esc', 'Dialog, Editor oder Vorschau schließen', true],
    ['?', 'Diese Übersicht öffnen', true],
  ];
  return rows.filter((r) => r[2]).map(([keys, meaning]) => [keys, meaning]);
}

export function ShortcutOverview({ onClose }: { onClose: () => void }) {
  return (
    <Modal title="Tastenkombinationen" onClose={onClose} className="w-[min(32rem,calc(100vw-2rem))]" titleClassName="mb-3">
      <table className="w-full text-sm">
        <tbody>
          {shortcutRows().map(([keys, meaning]) => (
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
