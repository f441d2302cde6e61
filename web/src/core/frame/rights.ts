// What the signed-in person may do in an area, per module, as the server decides it.
// The page hides actions that would be refused; the server still checks every write.
import { useQuery } from '@tanstack/react-query';
import { dataOrThrow } from '@/shared/backendError';
import { clientForArea } from '../backend/clientRegistry';

export type Action = 'view' | 'create' | 'edit' | 'delete' | 'finalize';
export type Rights = Record<string, string[]>;

/** Does `rights` grant `action` on `module`? Unknown or still loading: no. */
export function may(rights: Rights | undefined, module: string, action: Action): boolean {
  return rights?.[module]?.includes(action) ?? false;
}

export function useRights(areaId: string) {
  return useQuery({
    queryKey: ['meine_rechte', areaId],
    staleTime: 60_000,
    queryFn: async () => dataOrThrow(await clientForArea(areaId).rpc('meine_rechte', { p_workspace_id: areaId })) as Rights,
  });
}
