// "Rollen": shipped and own roles with their rights; own roles are made, changed and
// deleted here.
import { useQueryClient, type UseQueryResult } from '@tanstack/react-query';
import { useState } from 'react';
import { dataOrThrow, errorMessage } from '../../shared/backendError';
import { useFeedback } from '../../shared/feedback/feedbackContext';
import { Badge } from '../../shared/ui/Badge';
import { Button } from '../../shared/ui/Button';
import { Card } from '../../shared/ui/Card';
import { homeClient } from '../backend/clientRegistry';
import { rightsSummary, roleKey, type Permissions } from './companyRules';
import type { RoleRow } from './membersData';
import { RoleDialog } from './RoleDialog';

export function RolesSection({ areaId, roles }: { areaId: string; roles: UseQueryResult<RoleRow[]> }) {
  const queryClient = useQueryClient();
  const { confirm, alert } = useFeedback();
  const [open, setOpen] = useState(false);
  const [editing, setEditing] = useState<RoleRow | 'neu' | null>(null);
  const list = roles.data ?? [];
  const own = list.filter((r) => !r.is_system).length;
  const refresh = () => void queryClient.invalidateQueries({ queryKey: ['mitglieder', areaId] });

  const save = async (role: RoleRow | null, name: string, permissions: Permissions) => {
    const taken = list.find((r) => r.id !== role?.id && r.name.trim().toLocaleLowerCase('de') === name.toLocaleLowerCase('de'));
    if (taken) {
      await alert({ title: 'Name schon vergeben', message: `Es gibt bereits eine Rolle „${name}“. Wähle einen anderen Namen.`, variant: 'danger' });
      return;
    }
    try {
      if (role) dataOrThrow(await homeClient().from('roles').update({ name, permissions }).eq('id', role.id));
      else
        dataOrThrow(
          await homeClient().from('roles').insert({ key: roleKey(name), name, permissions, workspace_id: areaId, is_system: false }),
        );
      setEditing(null);
    } catch (e) {
      await alert({ title: 'Nicht gespeichert', message: errorMessage(e), variant: 'danger' });
    }
    refresh();
  };
  const remove = async (role: RoleRow) => {
    const ok = await confirm({
      title: `Rolle „${role.name}“ löschen?`,
      message: 'Mitglieder mit dieser Rolle verlieren ihre Rechte. Weis ihnen vorher eine andere zu.',
      confirmLabel: 'Löschen',
      variant: 'danger',
    });
    if (!ok) return;
    const { error } = await homeClient().from('roles').delete().eq('id', role.id);
    if (error)
      await alert({
        title: 'Nicht gelöscht',
        message:
          error.code === '23503'
            ? `„${role.name}“ ist noch mindestens einem Mitglied zugewiesen. Weis diesen Mitgliedern oben eine andere Rolle zu, dann lässt sie sich löschen.`
            : errorMessage(error),
        variant: 'danger',
      });
    refresh();
  };

  return (
    <Card
      title={
        <button type="button" aria-expanded={open} onClick={() => setOpen((o) => !o)} className="text-left">
          Rollen <span className="text-sm font-normal text-fg-muted">{list.length} insgesamt{own ? ` · ${own} eigene` : ' · nur die mitgelieferten'}</span>
        </button>
      }
    >
      {open ? (
        <div className="space-y-3">
          <p className="text-xs text-fg-muted">
            Die vier mitgelieferten Rollen gelten bereichsübergreifend und bleiben unverändert — wer sie ändert, ändert sie überall, und ein „Inhaber“ ohne
            Vollzugriff wäre ein Bereich, in den niemand mehr hineinkommt.
          </p>
          <ul className="divide-y divide-line">
            {list.map((r) => (
              <li key={r.id} className="flex flex-wrap items-center gap-3 py-2 text-sm">
                <span className="font-medium text-fg">{r.name}</span>
                {r.is_system ? <Badge>mitgeliefert</Badge> : null}
                <span className="min-w-0 flex-1 truncate text-fg-muted">{rightsSummary(r.permissions)}</span>
                {!r.is_system ? (
                  <>
                    <Button size="sm" variant="ghost" onClick={() => setEditing(r)}>
                      Ändern
                    </Button>
                    <Button size="sm" variant="ghost" onClick={() => void remove(r)}>
                      Löschen
                    </Button>
                  </>
                ) : null}
              </li>
            ))}
          </ul>
          <Button onClick={() => setEditing('neu')}>Eigene Rolle anlegen</Button>
        </div>
      ) : null}
      {editing ? (
        <RoleDialog
          role={editing === 'neu' ? null : editing}
          onClose={() => setEditing(null)}
          onSave={(name, perms) => save(editing === 'neu' ? null : editing, name, perms)}
        />
      ) : null}
    </Card>
  );
}
