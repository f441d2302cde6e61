// Closing by itself, as a pure reducer: events (activity, the 60-s tick, page hidden or
// visible, the desktop window put away or back, a pause timer firing, the heartbeat's
// answer) with their time in, the new state and what to do ("lock", "heartbeat") out.
// The clock is the caller's: every event carries its time in milliseconds.

export interface AutoCloseConfig {
  /** Idle seconds (policy `tresor_leerlauf_s`). */
  idleSeconds: number;
  /** Lock when the window is put away (policy `tresor_bei_pause`). */
  onPause: boolean;
  /** More than one touch point and a screen at most 1024 px wide. */
  touchTablet: boolean;
}

export interface AutoCloseState {
  lastActivity: number;
  activitySinceHeartbeat: boolean;
  hiddenSince: number | null;
  awaySince: number | null;
}

export type AutoCloseEvent =
  | { type: 'activity'; at: number }
  | { type: 'tick'; at: number }
  | { type: 'hidden'; at: number }
  | { type: 'visible'; at: number }
  | { type: 'away'; at: number }
  | { type: 'back'; at: number }
  | { type: 'timer'; at: number; stillAway: boolean }
  | { type: 'heartbeat'; alive: boolean };

export type AutoCloseEffect = 'lock' | 'heartbeat';

export const kTickMs = 60_000;
export const kHiddenMs = 300_000;
export const kTabletHiddenMs = 480_000;
export const kAwayMs = 300_000;
const kHeartbeatAfterHiddenMs = 30_000;

export const initialAutoClose = (now: number): AutoCloseState => ({
  lastActivity: now,
  activitySinceHeartbeat: false,
  hiddenSince: null,
  awaySince: null,
});

/** How long the page may stay hidden before it locks; null: hiding alone never locks. */
export function hiddenLimitMs(config: AutoCloseConfig): number | null {
  if (config.touchTablet) return kTabletHiddenMs;
  return config.onPause ? kHiddenMs : null;
}

/** When the pending pause timer is due, if one is pending (for the caller's setTimeout). */
export function pauseDeadline(state: AutoCloseState, config: AutoCloseConfig): number | null {
  const hidden = hiddenLimitMs(config);
  const times = [];
  if (state.hiddenSince !== null && hidden !== null) times.push(state.hiddenSince + hidden);
  if (state.awaySince !== null && config.onPause) times.push(state.awaySince + kAwayMs);
  return times.length ? Math.min(...times) : null;
}

type Step = { state: AutoCloseState; effects: AutoCloseEffect[] };

const activity = (s: AutoCloseState, at: number): AutoCloseState => ({ ...s, lastActivity: at, activitySinceHeartbeat: true, awaySince: null });

export function autoCloseStep(state: AutoCloseState, event: AutoCloseEvent, config: AutoCloseConfig): Step {
  switch (event.type) {
    case 'activity':
      return { state: activity(state, event.at), effects: [] };
    case 'tick':
      if (event.at - state.lastActivity > config.idleSeconds * 1000) return { state, effects: ['lock'] };
      if (state.activitySinceHeartbeat) return { state: { ...state, activitySinceHeartbeat: false }, effects: ['heartbeat'] };
      return { state, effects: [] };
    case 'heartbeat':
      return { state, effects: event.alive ? [] : ['lock'] };
    case 'hidden':
      return { state: { ...state, hiddenSince: state.hiddenSince ?? event.at }, effects: [] };
    case 'visible': {
      if (state.hiddenSince === null) return { state, effects: [] };
      const hiddenFor = event.at - state.hiddenSince;
      const limit = hiddenLimitMs(config);
      const next = { ...activity(state, event.at), hiddenSince: null };
      if (limit !== null && hiddenFor >= limit) return { state: next, effects: ['lock'] };
      if (hiddenFor > kHeartbeatAfterHiddenMs) return { state: { ...next, activitySinceHeartbeat: false }, effects: ['heartbeat'] };
      return { state: next, effects: [] };
    }
    case 'away':
      if (!config.onPause) return { state, effects: [] };
      return { state: { ...state, awaySince: state.awaySince ?? event.at }, effects: [] };
    case 'back':
      return { state: { ...state, awaySince: null }, effects: [] };
    case 'timer': {
      const limit = hiddenLimitMs(config);
      if (state.hiddenSince !== null && limit !== null && event.at - state.hiddenSince >= limit) return { state, effects: ['lock'] };
      if (state.awaySince !== null && config.onPause && event.at - state.awaySince >= kAwayMs && event.stillAway)
        return { state, effects: ['lock'] };
      if (state.awaySince !== null && !event.stillAway) return { state: { ...state, awaySince: null }, effects: [] };
      return { state, effects: [] };
    }
  }
}
