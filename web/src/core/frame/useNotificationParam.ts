// Opening a notification by id: `?n=⟨id⟩` in the address once the areas are loaded.
// The notification is read, marked read when it was not, and its thing opened; the
// parameter is removed from the address either way.
import { useEffect, useRef } from 'react';
import { homeClient } from '../backend/clientRegistry';

export async function openNotification(
  id: string,
  openThing: (type: string, id?: string | null, areaId?: string | null) => void,
): Promise<void> {
  const client = homeClient();
  const { data, error } = await client
    .from('notifications')
    .select('entity_type, entity_id, workspace_id, read_at')
    .eq('id', id)
    .maybeSingle();
  if (error || !data) return;
  const row = data as { entity_type: string | null; entity_id: string | null; workspace_id: string | null; read_at: string | null };
  if (!row.read_at) await client.from('notifications').update({ read_at: new Date().toISOString() }).eq('id', id);
  openThing(row.entity_type ?? '', row.entity_id, row.workspace_id);
}

export function useNotificationParam(openThing: (type: string, id?: string | null, areaId?: string | null) => void): void {
  const done = useRef(false);
  useEffect(() => {
    if (done.current) return;
    done.current = true;
    const url = new URL(window.location.href);
    const id = url.searchParams.get('n');
    if (!id) return;
    url.searchParams.delete('n');
    window.history.replaceState(window.history.state, '', url.pathname + url.search + url.hash);
    if (id.length === 36) void openNotification(id, openThing);
  }, [openThing]);
}
