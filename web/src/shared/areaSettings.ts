// Area settings: texts in `workspaces.settings`. A write shows at once in every cached
// copy of the area, then goes to `set_workspace_setting`; when that fails the old
// values come back and the person reads "Nicht gespeichert: ⟨Meldung⟩".
import type { SupabaseClient } from '@supabase/supabase-js';
import type { QueryClient, QueryKey } from '@tanstack/react-query';
import { errorMessage } from './backendError';

// Only what a patch needs of a cached area row; the row type itself belongs to core.
interface WithSettings {
  id: string;
  settings?: Record<string, unknown> | null;
}

type Cached = WithSettings | WithSettings[] | undefined;

function patchCached(data: Cached, areaId: string, patch: Record<string, string | null>): Cached {
  const apply = (a: WithSettings) => (a.id === areaId ? { ...a, settings: { ...(a.settings ?? {}), ...patch } } : a);
  if (Array.isArray(data)) return data.map(apply);
  return data ? apply(data) : data;
}

export interface WriteAreaSettingArgs {
  queryClient: QueryClient;
  client: SupabaseClient;
  /** Query keys whose data hold this area (one row or a list of rows). */
  areaQueryKeys: readonly QueryKey[];
  workspaceId: string;
  patch: Record<string, string | null>;
  toast: (text: string, kind: 'danger') => void;
}

/** Answers whether the server took the change. */
export async function writeAreaSetting(a: WriteAreaSettingArgs): Promise<boolean> {
  const before: [QueryKey, Cached][] = [];
  for (const key of a.areaQueryKeys) {
    for (const [k, data] of a.queryClient.getQueriesData<Cached>({ queryKey: key })) {
      before.push([k, data]);
      a.queryClient.setQueryData<Cached>(k, patchCached(data, a.workspaceId, a.patch));
    }
  }
  let error: unknown = null;
  try {
    const res = await a.client.rpc('set_workspace_setting', { p_workspace_id: a.workspaceId, p_patch: a.patch });
    error = res.error;
  } catch (e) {
    error = e;
  }
  if (!error) return true;
  for (const [k, data] of before) a.queryClient.setQueryData(k, data);
  a.toast(`Nicht gespeichert: ${errorMessage(error)}`, 'danger');
  return false;
}
