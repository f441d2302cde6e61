import { createContext, useCallback, useContext, useSyncExternalStore } from 'react';
import type { PrefStore } from './prefStore';

export const PrefStoreContext = createContext<PrefStore | null>(null);

/** A preference and its setter; re-renders when any preference changes. */
export function usePref<T>(key: string, fallback: T, valid?: (v: unknown) => v is T): [T, (value: T) => void] {
  const store = useContext(PrefStoreContext);
  if (!store) throw new Error('usePref braucht den PrefStoreContext');
  useSyncExternalStore(
    (l) => store.subscribe(l),
    () => store.snapshot(),
  );
  const set = useCallback((value: T) => store.set(key, value), [store, key]);
  return [store.get(key, fallback, valid), set];
}
