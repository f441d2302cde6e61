// The folder queries (desktop program, or a browser's own index). Every key starts with 'vedizedaze', so
// one invalidation (after choosing the folder, "Erneut prüfen" or a finished build)
// reaches them all. The gate is asked every 60 s and when the window regains focus;
// the index state is never cached and is asked every 500 ms while the folder is read.
import { useMutation, useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { folderAccess } from '../shared/desktop';
import { browserFolder } from './browser/browserFolder';
import { folderCommands } from './folderCommands';
import type { BrowserFolderChoice } from './FolderChoice';
import { autoBuildDelay } from './folderTexts';
import type { IndexState } from './folderTypes';

export const kFolderKey = 'vedizedaze';

export const folderKeys = {
  all: [kFolderKey] as const,
  gate: [kFolderKey, 'schleuse'] as const,
  settings: [kFolderKey, 'rechner'] as const,
  state: [kFolderKey, 'stand'] as const,
  tree: (unter: string | null) => [kFolderKey, 'baum', unter] as const,
  recent: (anzahl: number) => [kFolderKey, 'zuletzt', anzahl] as const,
  search: (text: string, volltext: boolean) => [kFolderKey, 'suche', text, volltext] as const,
};

export function invalidateFolderQueries(client: QueryClient): Promise<void> {
  return client.invalidateQueries({ queryKey: folderKeys.all });
}

export const kGatePollMs = 60_000;
export const kStatePollMs = 500;

export function useFolderGate() {
  const client = useQueryClient();
  const desktop = folderAccess() === 'desktop';
  const query = useQuery({
    queryKey: folderKeys.gate,
    queryFn: folderCommands.gate,
    enabled: desktop,
    staleTime: 0,
    retry: false,
    refetchInterval: kGatePollMs,
  });
  useEffect(() => {
    if (!desktop) return undefined;
    const again = () => void client.invalidateQueries({ queryKey: folderKeys.gate });
    const onFocus = window.velkorBridge?.window?.onFocusChanged((focused) => focused && again());
    window.addEventListener('focus', again);
    return () => {
      window.removeEventListener('focus', again);
      onFocus?.();
    };
  }, [client, desktop]);
  return query;
}

export function useMachineSettings() {
  return useQuery({
    queryKey: folderKeys.settings,
    queryFn: folderCommands.machineSettings,
    enabled: folderAccess() === 'desktop',
    retry: false,
  });
}

export function useFolderState() {
  return useQuery({
    queryKey: folderKeys.state,
    queryFn: folderCommands.state,
    enabled: folderAccess() !== 'keine',
    staleTime: 0,
    retry: false,
    refetchInterval: (q) => ((q.state.data as IndexState | undefined)?.zustand === 'Laeuft' ? kStatePollMs : false),
  });
}

export function useFolderTree(unter: string | null) {
  return useQuery({
    queryKey: folderKeys.tree(unter),
    queryFn: () => folderCommands.tree(unter),
    enabled: folderAccess() !== 'keine',
  });
}

export function useRecentFiles(anzahl = 20) {
  return useQuery({
    queryKey: folderKeys.recent(anzahl),
    queryFn: () => folderCommands.recent(anzahl),
    enabled: folderAccess() !== 'keine',
  });
}

export function useFolderSearch(text: string, volltext: boolean) {
  return useQuery({
    queryKey: folderKeys.search(text, volltext),
    queryFn: () => folderCommands.find(text, volltext),
    enabled: folderAccess() !== 'keine' && [...text.trim()].length >= 2,
    retry: false,
  });
}

/** The browser's folder choice: the remembered folder that still needs the permission. */
export function useBrowserFolderChoice(): BrowserFolderChoice {
  const remembered = useQuery({
    queryKey: [kFolderKey, 'gemerkt'],
    queryFn: () => browserFolder.rememberedWithoutPermission(),
    enabled: folderAccess() === 'browser',
    retry: false,
  });
  return {
    remembered: remembered.data ?? null,
    pick: () => browserFolder.pick(),
    permit: () => browserFolder.permit(),
  };
}

/** Reads the folder; a finished build re-reads every folder query. */
export function useBuildIndex() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: folderCommands.build,
    retry: false,
    onSettled: () => invalidateFolderQueries(client),
  });
}

/** Chooses the folder by a path inside it; success re-reads every folder query. */
export function useSetRoot() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: folderCommands.setRoot,
    retry: false,
    onSuccess: () => invalidateFolderQueries(client),
  });
}

/**
 * Starts a build on its own while the state says nothing has been read yet (Laeuft
 * with 0) and the gate is open. After failed builds it waits longer each time and
 * then stops, until a build the person starts succeeds.
 */
export function useAutoBuild(
  state: IndexState | undefined,
  stateUpdatedAt: number,
  gateOpen: boolean,
  build: ReturnType<typeof useBuildIndex>,
) {
  const [failures, setFailures] = useState(0);
  // A state read before the last build ended says nothing about that build.
  const [settledAt, setSettledAt] = useState(0);
  const wanted =
    gateOpen && state?.zustand === 'Laeuft' && state.bisher === 0 && !build.isPending && stateUpdatedAt > settledAt;
  const delay = autoBuildDelay(failures);
  const { mutate } = build;
  useEffect(() => {
    if (!wanted || delay === null) return undefined;
    const timer = setTimeout(() => {
      mutate(undefined, {
        onSuccess: () => setFailures(0),
        onError: () => setFailures((n) => n + 1),
        onSettled: () => setSettledAt(Date.now()),
      });
    }, delay);
    return () => clearTimeout(timer);
  }, [wanted, delay, mutate]);
  return {
    failures,
    /** The person's own "Neu einlesen": starts at once; success ends the back-off. */
    rebuild: () =>
      mutate(undefined, {
        onSuccess: () => setFailures(0),
        onError: () => setFailures((n) => Math.max(n, 1)),
        onSettled: () => setSettledAt(Date.now()),
      }),
  };
}
