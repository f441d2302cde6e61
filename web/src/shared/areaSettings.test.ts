import type { SupabaseClient } from '@supabase/supabase-js';
import { QueryClient } from '@tanstack/react-query';
import { expect, it, vi } from 'vitest';
import { writeAreaSetting } from './areaSettings';

function setup(answer: { error: { message: string } | null }) {
  const queryClient = new QueryClient();
  queryClient.setQueryData(['bereiche'], [
    { id: 'ws-1', settings: { waehrung: 'EUR', farbe: 'blau' } },
    { id: 'ws-2', settings: {} },
  ]);
  queryClient.setQueryData(['bereich', 'ws-1'], { id: 'ws-1', settings: { farbe: 'blau' } });
  let seenDuringCall: unknown = null;
  const rpc = vi.fn(async () => {
    seenDuringCall = queryClient.getQueryData(['bereich', 'ws-1']);
    return answer;
  });
  const toast = vi.fn();
  const run = () =>
    writeAreaSetting({
      queryClient,
      client: { rpc } as unknown as SupabaseClient,
      areaQueryKeys: [['bereiche'], ['bereich']],
      workspaceId: 'ws-1',
      patch: { farbe: 'grün' },
      toast,
    });
  return { queryClient, rpc, toast, run, seen: () => seenDuringCall };
}

it('patches every cached copy at once and sends the patch', async () => {
  const s = setup({ error: null });
  await expect(s.run()).resolves.toBe(true);
  expect(s.seen()).toEqual({ id: 'ws-1', settings: { farbe: 'grün' } });
  expect(s.rpc).toHaveBeenCalledWith('set_workspace_setting', { p_workspace_id: 'ws-1', p_patch: { farbe: 'grün' } });
  expect(s.queryClient.getQueryData(['bereiche'])).toEqual([
    { id: 'ws-1', settings: { waehrung: 'EUR', farbe: 'grün' } },
    { id: 'ws-2', settings: {} },
  ]);
  expect(s.toast).not.toHaveBeenCalled();
});

it('on error the old values return and the toast names the message', async () => {
  const s = setup({ error: { message: 'Keine Berechtigung' } });
  await expect(s.run()).resolves.toBe(false);
  expect(s.queryClient.getQueryData(['bereich', 'ws-1'])).toEqual({ id: 'ws-1', settings: { farbe: 'blau' } });
  expect(s.queryClient.getQueryData<{ settings: object }[]>(['bereiche'])?.[0]?.settings).toEqual({ waehrung: 'EUR', farbe: 'blau' });
  expect(s.toast).toHaveBeenCalledWith('Nicht gespeichert: Keine Berechtigung', 'danger');
});
