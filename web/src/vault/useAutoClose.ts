// Runs the closing-by-itself reducer while a key is held: page activity, the 60-s tick,
// visibility, and in the desktop program the window's focus and size through the
// bridge. A lock drops the key, tells the server and re-reads the state.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useRef } from 'react';
import { reportFailure } from '@/shared/reportPort';
import { autoCloseStep, initialAutoClose, kTickMs, pauseDeadline, type AutoCloseConfig, type AutoCloseEvent } from './autoClose';
import { heartbeat } from './vaultApi';
import { kVaultStateKey } from './useVaultState';
import { lock } from './vaultOps';

export function isTouchTablet(): boolean {
  return typeof navigator !== 'undefined' && navigator.maxTouchPoints > 1 && typeof screen !== 'undefined' && Math.min(screen.width, screen.height) <= 1024 && Math.max(screen.width, screen.height) <= 1024;
}

export function useAutoClose(active: boolean, config: AutoCloseConfig, now: () => number = Date.now): void {
  const queryClient = useQueryClient();
  const configRef = useRef(config);
  useEffect(() => {
    configRef.current = config;
  }, [config]);

  useEffect(() => {
    if (!active) return;
    let state = initialAutoClose(now());
    let pauseTimer: ReturnType<typeof setTimeout> | undefined;
    let done = false;
    const bridgeWindow = typeof window !== 'undefined' ? window.velkorBridge?.window : undefined;

    const stillAway = async (): Promise<boolean> => {
      if (!bridgeWindow) return document.visibilityState === 'hidden';
      try {
        const [min, visible] = await Promise.all([bridgeWindow.isMinimized(), bridgeWindow.isVisible()]);
        return min || (!visible && !document.hasFocus());
      } catch {
        return false;
      }
    };
    const arm = () => {
      clearTimeout(pauseTimer);
      const due = pauseDeadline(state, configRef.current);
      if (due === null) return;
      pauseTimer = setTimeout(() => void stillAway().then((away) => dispatch({ type: 'timer', at: now(), stillAway: away })), Math.max(0, due - now()));
    };
    const dispatch = (event: AutoCloseEvent) => {
      if (done) return;
      const step = autoCloseStep(state, event, configRef.current);
      state = step.state;
      arm();
      for (const effect of step.effects) {
        if (effect === 'lock') {
          done = true;
          void lock()
            .catch((e) => reportFailure(e, 'tresor/sperren'))
            .finally(() => void queryClient.invalidateQueries({ queryKey: kVaultStateKey }));
        } else {
          void heartbeat().then(
            (alive) => dispatch({ type: 'heartbeat', alive }),
            () => undefined,
          );
        }
      }
    };

    const onActivity = () => dispatch({ type: 'activity', at: now() });
    const onVisibility = () => dispatch({ type: document.visibilityState === 'hidden' ? 'hidden' : 'visible', at: now() });
    const events = ['pointerdown', 'keydown', 'wheel', 'touchstart'] as const;
    events.forEach((e) => window.addEventListener(e, onActivity, { passive: true }));
    window.addEventListener('focus', onActivity);
    document.addEventListener('visibilitychange', onVisibility);
    const tick = setInterval(() => dispatch({ type: 'tick', at: now() }), kTickMs);

    // The desktop window: put away (minimised, or invisible without focus) starts the timer.
    const unsubscribe: (() => void)[] = [];
    if (typeof window !== 'undefined' && window.velkorBridge) {
      const check = () => void stillAway().then((away) => dispatch({ type: away ? 'away' : 'back', at: now() }));
      if (bridgeWindow?.onFocusChanged && bridgeWindow.onResized) {
        try {
          unsubscribe.push(
            bridgeWindow.onFocusChanged((focused) => {
              if (focused) return onActivity();
              check();
              setTimeout(check, 300);
            }),
          );
          unsubscribe.push(bridgeWindow.onResized(() => check()));
        } catch (e) {
          reportFailure(e, 'aktivitaet/fensterlauscher', { hinweis: 'Sperren beim Weglegen ist im Desktop-Programm ohne Wirkung.' });
        }
      } else {
        reportFailure(new Error('Fensterereignisse fehlen'), 'aktivitaet/fensterlauscher', {
          hinweis: 'Sperren beim Weglegen ist im Desktop-Programm ohne Wirkung.',
        });
      }
    }

    return () => {
      done = true;
      clearTimeout(pauseTimer);
      clearInterval(tick);
      events.forEach((e) => window.removeEventListener(e, onActivity));
      window.removeEventListener('focus', onActivity);
      document.removeEventListener('visibilitychange', onVisibility);
      unsubscribe.forEach((u) => u());
    };
  }, [active, now, queryClient]);
}
