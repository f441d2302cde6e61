import { describe, expect, it } from 'vitest';
import { autoCloseStep, initialAutoClose, pauseDeadline, type AutoCloseConfig, type AutoCloseEffect, type AutoCloseEvent } from './autoClose';

const desk: AutoCloseConfig = { idleSeconds: 900, onPause: true, touchTablet: false };
const s = (n: number) => n * 1000;

/** Runs events from a fresh state at 0 and answers the time of the first lock, if any. */
function firstLock(config: AutoCloseConfig, events: AutoCloseEvent[]): number | null {
  let state = initialAutoClose(0);
  for (const e of events) {
    const step = autoCloseStep(state, e, config);
    state = step.state;
    if (step.effects.includes('lock')) return 'at' in e ? e.at : -1;
  }
  return null;
}
const ticks = (until: number) => Array.from({ length: Math.floor(until / 60) }, (_, i) => ({ type: 'tick' as const, at: s(60 * (i + 1)) }));

describe('closing by itself', () => {
  it.each([
    ['idle 60 s locks within 120 s without input', { ...desk, idleSeconds: 60 }, ticks(300), s(120)],
    ['idle 900 s is not reached after 15 min of ticks', desk, ticks(900), null],
    ['idle 900 s locks at the first tick past it', desk, ticks(1200), s(960)],
    ['hidden 300 s locks when the pause timer fires', desk, [{ type: 'hidden', at: s(10) }, { type: 'timer', at: s(310), stillAway: true }], s(310)],
    ['hidden 300 s locks at once on becoming visible', desk, [{ type: 'hidden', at: s(10) }, { type: 'visible', at: s(400) }], s(400)],
    ['a touch tablet waits 480 s', { ...desk, touchTablet: true }, [{ type: 'hidden', at: 0 }, { type: 'visible', at: s(479) }, { type: 'hidden', at: s(480) }, { type: 'visible', at: s(960) }], s(960)],
    ['a touch tablet locks hidden even with the pause rule off', { ...desk, onPause: false, touchTablet: true }, [{ type: 'hidden', at: 0 }, { type: 'timer', at: s(480), stillAway: true }], s(480)],
    ['with the pause rule off hiding never locks', { ...desk, onPause: false }, [{ type: 'hidden', at: 0 }, { type: 'timer', at: s(300), stillAway: true }, { type: 'visible', at: s(800) }], null],
    ['with the pause rule off the idle time still applies', { ...desk, onPause: false, idleSeconds: 60 }, [{ type: 'hidden', at: 0 }, ...ticks(180)], s(120)],
    ['the desktop window put away 300 s locks', desk, [{ type: 'away', at: s(5) }, { type: 'timer', at: s(305), stillAway: true }], s(305)],
    ['a window back before the timer does not lock', desk, [{ type: 'away', at: s(5) }, { type: 'timer', at: s(305), stillAway: false }], null],
    ['activity cancels the pending pause timer', desk, [{ type: 'away', at: s(5) }, { type: 'activity', at: s(100) }, { type: 'timer', at: s(305), stillAway: true }], null],
    ['a heartbeat answered false locks', desk, [{ type: 'activity', at: s(30) }, { type: 'tick', at: s(60) }, { type: 'heartbeat', alive: false }], -1],
  ] as [string, AutoCloseConfig, AutoCloseEvent[], number | null][])('%s', (_, config, events, lockAt) => {
    expect(firstLock(config, events)).toBe(lockAt);
  });

  it('sends a heartbeat only after activity, and after more than 30 s hidden', () => {
    const effects = (events: AutoCloseEvent[]): AutoCloseEffect[][] => {
      let state = initialAutoClose(0);
      return events.map((e) => {
        const step = autoCloseStep(state, e, desk);
        state = step.state;
        return step.effects;
      });
    };
    expect(effects([{ type: 'tick', at: s(60) }, { type: 'activity', at: s(70) }, { type: 'tick', at: s(120) }, { type: 'tick', at: s(180) }])).toEqual([[], [], ['heartbeat'], []]);
    expect(effects([{ type: 'hidden', at: s(1) }, { type: 'visible', at: s(30) }])).toEqual([[], []]);
    expect(effects([{ type: 'hidden', at: s(1) }, { type: 'visible', at: s(32) }])).toEqual([[], ['heartbeat']]);
  });

  it('tells when the pause timer is due', () => {
    let state = autoCloseStep(initialAutoClose(0), { type: 'hidden', at: s(10) }, desk).state;
    expect(pauseDeadline(state, desk)).toBe(s(310));
    expect(pauseDeadline(state, { ...desk, onPause: false })).toBeNull();
    state = autoCloseStep(state, { type: 'visible', at: s(20) }, desk).state;
    expect(pauseDeadline(state, desk)).toBeNull();
  });
});
