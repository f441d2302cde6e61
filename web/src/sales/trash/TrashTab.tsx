// "Papierkorb": soft-deleted records of the area, newest first, each with its kind and
// "Wiederherstellen". Read page by page, so that nothing old drops off the end; the
// list follows changes of every table that feeds it.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { Trash2 } from 'lucide-react';
import { useState } from 'react';
import type { AreaRow } from '@/core/company/rows';
import { clientForArea } from '@/core/backend/clientRegistry';
import { useFrame } from '@/core/frame/frameContext';
import { dataOrThrow, isMissingSchema } from '@/shared/backendError';
import { formatDate, today } from '@/shared/dates';
import { useErrorToast, useFeedback } from '@/shared/feedback/feedbackContext';
import { useLiveRefresh } from '@/shared/liveRefresh';
import { MissingMigrationNote, type Degraded } from '@/shared/missingMigration';
import { readAllPages } from '@/shared/pagedRead';
import { QueryState } from '@/shared/QueryState';
import { Button } from '@/shared/ui/Button';
import { kTrashKinds, type TrashRow } from './trashKinds';

const kMigration = '0007';

function useTrash(area: AreaRow) {
  const client = clientForArea(area.id);
  const keys = [['papierkorb', area.id]] as const;
  for (const kind of Object.values(kTrashKinds)) {
    // eslint-disable-next-line react-hooks/rules-of-hooks -- the list of kinds is fixed
    useLiveRefresh(kind.gebaut ? client : null, { table: kind.table }, keys);
  }
  return useQuery({
    queryKey: keys[0],
    queryFn: async (): Promise<Degraded<TrashRow[]>> => {
      try {
        const rows = await readAllPages<TrashRow>('Der Papierkorb', async (from, to) => {
          const { data, error } = await client.rpc('papierkorb', { p_workspace_id: area.id, p_limit: to - from + 1, p_offset: from });
          return { data: data as TrashRow[] | null, error };
        });
        return { data: rows, missing: null };
      } catch (e) {
        if (isMissingSchema(e)) return { data: [], missing: kMigration };
        throw e;
      }
    },
  });
}

function deletedOn(at: string): string {
  const t = Date.parse(at);
  return Number.isNaN(t) ? at : formatDate(today(new Date(t)));
}

export default function TrashTab() {
  const { area } = useFrame();
  const trash = useTrash(area);
  const queryClient = useQueryClient();
  const { toast } = useFeedback();
  const showError = useErrorToast();
  const [busy, setBusy] = useState<string | null>(null);

  const restore = async (row: TrashRow) => {
    setBusy(row.entity_id);
    try {
      // Unknown kinds are refused by the server with the kind named.
      dataOrThrow(
        await clientForArea(area.id).rpc('papierkorb_wiederherstellen', {
          p_workspace_id: area.id,
          p_entity_type: row.entity_type,
          p_entity_id: row.entity_id,
        }),
      );
      toast(`„${row.title || '(ohne Titel)'}“ wiederhergestellt.`, 'success');
      void queryClient.invalidateQueries({ queryKey: ['papierkorb', area.id] });
      const table = kTrashKinds[row.entity_type]?.table;
      if (table) void queryClient.invalidateQueries({ queryKey: [table] });
      if (row.entity_type === 'company') void queryClient.invalidateQueries({ queryKey: ['contacts'] });
    } catch (e) {
      showError(e);
    } finally {
      setBusy(null);
    }
  };

  return (
    <div className="space-y-3">
      <p className="text-sm text-fg-muted">
        Gelöschte Firmen, Kontakte, Aufträge und mehr — wiederherstellbar, solange sie hier stehen. Mail-Verläufe hat ihr eigener Papierkorb im Postfach.
      </p>
      {trash.data?.missing ? <MissingMigrationNote migration={trash.data.missing} /> : null}
      <QueryState query={{ ...trash, data: trash.data?.data }} what="Der Papierkorb" empty="Der Papierkorb ist leer.">
        {(rows) => (
          <ul className="divide-y divide-line rounded-vk border border-line" aria-label="Papierkorb">
            {rows.map((row) => {
              const kind = kTrashKinds[row.entity_type];
              const Icon = kind?.icon ?? Trash2;
              return (
                <li key={`${row.entity_type}:${row.entity_id}`} className="flex items-center gap-3 px-3 py-2 text-sm">
                  <Icon size={16} aria-hidden className="shrink-0 text-fg-muted" />
                  <div className="min-w-0 flex-1">
                    <p className="truncate">
                      <span className="text-fg-muted">{kind?.label ?? row.entity_type}</span> · <span className="font-medium text-fg">{row.title || '(ohne Titel)'}</span>
                    </p>
                    <p className="truncate text-xs text-fg-muted">
                      {row.subtitle ? `${row.subtitle} · ` : ''}gelöscht am {deletedOn(row.deleted_at)}
                    </p>
                  </div>
                  <Button size="sm" disabled={busy === row.entity_id} onClick={() => void restore(row)}>
                    Wiederherstellen
                  </Button>
                </li>
              );
            })}
          </ul>
        )}
      </QueryState>
    </div>
  );
}
