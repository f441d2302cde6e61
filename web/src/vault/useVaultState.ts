// The vault's state for this sign-in (tresor_vorbereitung), re-read every 30 s and on
// window focus, and the content key this page holds. A missing procedure means the
// server knows no vault: the hooks answer "unsupported" and nothing locks.
import { useQuery } from '@tanstack/react-query';
import { useSyncExternalStore } from 'react';
import { isMissingSchema } from '@/shared/backendError';
import { heldKey, subscribeKey } from './keyStore';
import { fetchPolicy, fetchVaultState } from './vaultApi';

export const kVaultStateKey = ['tresor', 'zustand'] as const;
export const kPolicyKey = ['tresor', 'politik'] as const;

export function useVaultState() {
  return useQuery({
    queryKey: kVaultStateKey,
    queryFn: fetchVaultState,
    staleTime: 10_000,
    refetchInterval: 30_000,
    refetchOnWindowFocus: true,
    retry: (n, e) => !isMissingSchema(e) && n < 1,
  });
}

/** Policy for closing by itself; cached 5 min. */
export function usePolicy(enabled = true) {
  return useQuery({ queryKey: kPolicyKey, queryFn: fetchPolicy, staleTime: 300_000, enabled });
}

export function useHeldKey(): CryptoKey | null {
  return useSyncExternalStore(subscribeKey, heldKey, heldKey);
}
