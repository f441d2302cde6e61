import { expect, it } from 'vitest';
import { rebuildDelay, startLiveFeed, type ChannelStatus } from './liveRefresh';

it('rebuilds after 1, 2, 4 … 30 s, re-reads once after recovery and starts over', () => {
  const timers: [() => void, number][] = [];
  const channels: ((s: ChannelStatus) => void)[] = [];
  let refreshes = 0;
  let closed = 0;
  const stop = startLiveFeed({
    open: (onStatus) => {
      channels.push(onStatus);
      return () => closed++;
    },
    refresh: () => refreshes++,
    setTimer: (fn, ms) => timers.push([fn, ms]),
    clearTimer: () => {},
  });
  const fail = (status: ChannelStatus) => {
    channels.at(-1)!(status);
    timers.at(-1)![0]();
  };
  channels[0]!('SUBSCRIBED');
  expect(refreshes).toBe(0); // the first subscription is no recovery

  (['CHANNEL_ERROR', 'TIMED_OUT', 'CLOSED', 'CHANNEL_ERROR', 'CHANNEL_ERROR', 'CHANNEL_ERROR', 'CLOSED'] as const).forEach(fail);
  expect(timers.map(([, ms]) => ms)).toEqual([1000, 2000, 4000, 8000, 16000, 30000, 30000]);
  expect(channels).toHaveLength(8);
  expect(closed).toBe(7);

  channels.at(-1)!('SUBSCRIBED');
  expect(refreshes).toBe(1);
  channels.at(-1)!('SUBSCRIBED');
  expect(refreshes).toBe(1); // once, not on every status

  fail('CLOSED');
  expect(timers.at(-1)![1]).toBe(1000); // reset on success
  stop();
});

it('a dying channel that reports twice is rebuilt once', () => {
  const timers: number[] = [];
  const channels: ((s: ChannelStatus) => void)[] = [];
  startLiveFeed({
    open: (onStatus) => (channels.push(onStatus), () => {}),
    refresh: () => {},
    setTimer: (_fn, ms) => timers.push(ms),
    clearTimer: () => {},
  });
  channels[0]!('CHANNEL_ERROR');
  channels[0]!('CLOSED');
  expect(timers).toEqual([1000]);
});

it.each([
  [0, 1000],
  [3, 8000],
  [4, 16000],
  [5, 30000],
  [12, 30000],
])('rebuild delay after %i failures is %i ms', (n, ms) => {
  expect(rebuildDelay(n)).toBe(ms);
});
