// Refused data anywhere in the page: a failed query or change with the vault's own
// refusal locks at once; another 42501 asks the server whether the vault is still open.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { kVaultStateKey } from './useVaultState';
import { onRefusedData } from './vaultOps';

export function useRefusedData(active: boolean): void {
  const queryClient = useQueryClient();
  useEffect(() => {
    if (!active) return;
    const handle = (error: unknown) =>
      void onRefusedData(error).then((locked) => {
        if (locked) void queryClient.invalidateQueries({ queryKey: kVaultStateKey });
      });
    const offQueries = queryClient.getQueryCache().subscribe((e) => {
      if (e.type === 'updated' && e.action.type === 'error' && e.query.queryKey[0] !== 'tresor') handle(e.action.error);
    });
    const offChanges = queryClient.getMutationCache().subscribe((e) => {
      if (e.type === 'updated' && e.action.type === 'error') handle(e.action.error);
    });
    return () => {
      offQueries();
      offChanges();
    };
  }, [active, queryClient]);
}
