// The frame's reads: the companies of the areas, the creation rights, and the live
// channel that keeps area, member and company lists fresh.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import type { RealtimeChannel } from '@supabase/supabase-js';
import { useEffect } from 'react';
import { dataOrThrow } from '@/shared/backendError';
import { startLiveFeed, type ChannelStatus } from '@/shared/liveRefresh';
import { homeClient } from '../backend/clientRegistry';
import type { CompanyRow } from '../company/rows';

type CompanyListRow = Pick<CompanyRow, 'id' | 'name' | 'vedizedaze_aktiv'>;

export function useCompanies() {
  return useQuery({
    queryKey: ['unternehmen'],
    staleTime: 300_000,
    queryFn: async () => dataOrThrow(await homeClient().from('unternehmen').select('id, name, vedizedaze_aktiv').order('name')) as CompanyListRow[],
  });
}

/** Only the boolean true is a yes; failures count as no here (the button stays away). */
export function useRight(procedure: string, args: Record<string, unknown> = {}, enabled = true) {
  return useQuery({
    queryKey: [procedure, args],
    staleTime: 300_000,
    enabled,
    queryFn: async () => dataOrThrow(await homeClient().rpc(procedure, args)) === true,
  });
}

/** Which lists each table's changes refresh. */
const kRefreshes: Record<string, string[][]> = {
  workspaces: [['workspaces']],
  workspace_members: [['workspaces'], ['mitglieder']],
  unternehmen: [['unternehmen']],
  unternehmen_mitglieder: [['workspaces'], ['mitglieder'], ['unternehmen']],
};

export function useWorkspacesLive(): void {
  const queryClient = useQueryClient();
  useEffect(() => {
    const client = homeClient();
    let changed = new Set<string>();
    return startLiveFeed({
      open: (onStatus: (s: ChannelStatus) => void, onChange: () => void) => {
        const channel: RealtimeChannel = client.channel('workspaces-live');
        for (const table of Object.keys(kRefreshes)) {
          channel.on('postgres_changes' as never, { event: '*', schema: 'public', table }, () => {
            changed.add(table);
            onChange();
          });
        }
        channel.subscribe((status) => onStatus(status as ChannelStatus));
        return () => void client.removeChannel(channel);
      },
      refresh: () => {
        const tables = changed.size ? [...changed] : Object.keys(kRefreshes);
        changed = new Set();
        const keys = new Map<string, string[]>();
        for (const t of tables) for (const k of kRefreshes[t] ?? []) keys.set(k.join('/'), k);
        keys.forEach((k) => void queryClient.invalidateQueries({ queryKey: k }));
      },
    });
  }, [queryClient]);
}
