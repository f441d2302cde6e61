// "Neue Rolle" / "Rolle ändern": a name and a grid of modules × actions.
import { useState } from 'react';
import { Button } from '../../shared/ui/Button';
import { Input } from '../../shared/ui/Input';
import { Modal } from '../../shared/ui/Modal';
import { cleanForSave, expandForGrid, kActions, kModules, type Permissions } from './companyRules';
import type { RoleRow } from './membersData';

export function RoleDialog({
  role,
  onSave,
  onClose,
}: {
  role: RoleRow | null;
  onSave: (name: string, permissions: Permissions) => Promise<void>;
  onClose: () => void;
}) {
  const [name, setName] = useState(role?.name ?? '');
  const [grid, setGrid] = useState<Permissions>(() => expandForGrid(role?.permissions ?? {}));
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const toggle = (m: string, a: string) =>
    setGrid((g) => {
      const list = g[m] ?? [];
      return { ...g, [m]: list.includes(a) ? list.filter((x) => x !== a) : [...list, a] };
    });
  const save = async () => {
    if (!name.trim()) return setError('Es fehlt noch: ein Name');
    setBusy(true);
    setError(null);
    try {
      await onSave(name.trim(), cleanForSave(grid));
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <Modal title={role ? 'Rolle ändern' : 'Neue Rolle'} onClose={onClose} className="w-[min(44rem,calc(100vw-2rem))]" titleClassName="mb-3">
      <label className="block text-sm font-medium text-fg">
        Name
        <Input value={name} onChange={(e) => setName(e.target.value)} placeholder="z. B. Buchhaltung" className="mt-1" />
      </label>
      <table className="mt-4 w-full text-sm">
        <thead>
          <tr>
            <th className="py-1 text-left font-medium text-fg-muted">Modul</th>
            {kActions.map((a) => (
              <th key={a.key} className="px-1 py-1 text-center font-medium text-fg-muted">
                {a.label}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {kModules.map((m) => (
            <tr key={m.key} className="border-t border-line">
              <td className="py-1.5 pr-2 text-fg">{m.label}</td>
              {kActions.map((a) => (
                <td key={a.key} className="px-1 text-center">
                  <input
                    type="checkbox"
                    aria-label={`${m.label}: ${a.label}`}
                    checked={(grid[m.key] ?? []).includes(a.key)}
                    onChange={() => toggle(m.key, a.key)}
                  />
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
      <p className="mt-3 text-xs text-fg-muted">
        „Ändern“ schliesst „sehen“ nicht ein — beides ist einzeln zu setzen, damit niemand versehentlich Schreibrechte vergibt, wo er nur Lesen meinte.
        Nicht jedes Modul kennt jede Aktion; überzählige Häkchen schaden nicht, sie greifen nur nie.
      </p>
      {error ? <p className="mt-2 text-sm text-danger">{error}</p> : null}
      <div className="mt-4 flex justify-end gap-2">
        <Button onClick={onClose}>Abbrechen</Button>
        <Button variant="primary" onClick={() => void save()} disabled={busy}>
          Speichern
        </Button>
      </div>
    </Modal>
  );
}
