// Lists stay live through the backend's row-change feed: a change re-reads the list.
// A channel that reports an error, a time-out or closing is rebuilt after
// min(1000 × 2^n, 30000) ms (n failures so far, reset once it is subscribed again),
// and after such a recovery the lists are re-read once: changes may have been missed.
import type { RealtimeChannel, SupabaseClient } from '@supabase/supabase-js';
import { useQueryClient, type QueryKey } from '@tanstack/react-query';
import { useEffect } from 'react';

export type ChannelStatus = 'SUBSCRIBED' | 'CHANNEL_ERROR' | 'TIMED_OUT' | 'CLOSED';

export function rebuildDelay(failures: number): number {
  return Math.min(1000 * 2 ** failures, 30_000);
}

export interface LiveFeedDeps {
  /** Opens the channel; reports its status and changes. Answers the closer. */
  open: (onStatus: (s: ChannelStatus) => void, onChange: () => void) => () => void;
  /** Re-reads the lists. */
  refresh: () => void;
  setTimer?: (fn: () => void, ms: number) => unknown;
  clearTimer?: (h: unknown) => void;
}

/** Keeps one feed open until stopped. Answers the stopper. */
export function startLiveFeed(deps: LiveFeedDeps): () => void {
  const setTimer = deps.setTimer ?? ((fn, ms) => setTimeout(fn, ms));
  const clearTimer = deps.clearTimer ?? ((h) => clearTimeout(h as ReturnType<typeof setTimeout>));
  let failures = 0;
  let recovering = false;
  let stopped = false;
  let timer: unknown = null;
  let close: (() => void) | null = null;

  const connect = () => {
    // Each channel instance reports once: a late status of a dropped one is ignored.
    let settledFailure = false;
    const closeThis = deps.open(
      (status) => {
        if (stopped) return;
        if (status === 'SUBSCRIBED') {
          failures = 0;
          if (recovering) {
            recovering = false;
            deps.refresh();
          }
          return;
        }
        if (settledFailure) return;
        settledFailure = true;
        const wait = rebuildDelay(failures);
        failures++;
        recovering = true;
        timer = setTimer(() => {
          timer = null;
          if (stopped) return;
          close?.();
          connect();
        }, wait);
      },
      () => {
        if (!stopped) deps.refresh();
      },
    );
    close = closeThis;
  };
  connect();
  return () => {
    stopped = true;
    if (timer !== null) clearTimer(timer);
    close?.();
  };
}

export interface LiveTable {
  table: string;
  event?: '*' | 'INSERT';
  /** An `eq.` filter on one column, e.g. "workspace_id=eq.⟨id⟩". */
  filter?: string;
}

let channelCount = 0;

/** Re-reads the given queries whenever a row of the table changes. */
export function useLiveRefresh(client: SupabaseClient | null, live: LiveTable, queryKeys: readonly QueryKey[]): void {
  const queryClient = useQueryClient();
  const keysText = JSON.stringify(queryKeys);
  useEffect(() => {
    if (!client) return;
    const keys = JSON.parse(keysText) as QueryKey[];
    return startLiveFeed({
      open: (onStatus, onChange) => {
        const channel: RealtimeChannel = client.channel(`live:${live.table}:${++channelCount}`);
        channel.on(
          'postgres_changes' as never,
          { event: live.event ?? '*', schema: 'public', table: live.table, ...(live.filter ? { filter: live.filter } : {}) },
          onChange,
        );
        channel.subscribe((status) => onStatus(status as ChannelStatus));
        return () => void client.removeChannel(channel);
      },
      refresh: () => keys.forEach((k) => void queryClient.invalidateQueries({ queryKey: k })),
    });
  }, [client, live.table, live.event, live.filter, keysText, queryClient]);
}
