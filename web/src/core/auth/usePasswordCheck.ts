// The password rules and the leak check for one field, as the person types; and the
// submit that waits for a leak check still under way instead of refusing.
import { useEffect, useMemo, useRef, useState } from 'react';
import { checkLeak, kLeakCheckDelayMs, type LeakVerdict } from './leakCheck';
import { passwordFailures, passwordStrength, type Strength } from './passwordRules';

export type LeakState = 'idle' | 'checking' | LeakVerdict;

export interface PasswordCheck {
  failures: string[];
  strength: Strength;
  leak: LeakState;
  /** Rules pass and the leak check, done for exactly this password, found nothing or could not ask. */
  acceptable: boolean;
}

export function usePasswordCheck(password: string, extraWords: readonly string[]): PasswordCheck {
  const key = extraWords.join('\n');
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the words' content, not the array's identity
  const failures = useMemo(() => passwordFailures(password, extraWords), [password, key]);
  const [checked, setChecked] = useState<{ password: string; verdict: LeakVerdict } | null>(null);
  const rulesPass = password !== '' && failures.length === 0;

  useEffect(() => {
    if (!rulesPass) return;
    let live = true;
    const timer = setTimeout(() => {
      void checkLeak(password).then((verdict) => {
        if (live) setChecked({ password, verdict });
      });
    }, kLeakCheckDelayMs);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [password, rulesPass]);

  const leak: LeakState = !rulesPass ? 'idle' : checked?.password !== password ? 'checking' : checked.verdict;
  return { failures, strength: passwordStrength(password), leak, acceptable: leak === 'clean' || leak === 'unchecked' };
}

/**
 * A form's submit behind a password check: runs `go` when the password is acceptable,
 * `refuse` when it is not; while the leak check is still under way it waits for it
 * (`waiting` is then true) and decides once the answer is there. Typing on meanwhile
 * drops the waiting submit: it was meant for another password.
 */
export function useSubmitWhenChecked(
  check: PasswordCheck,
  password: string,
): { submit: (go: () => void, refuse: () => void) => void; waiting: boolean } {
  const [queued, setQueued] = useState<{ password: string; go: () => void; refuse: () => void } | null>(null);
  const latest = useRef({ check, password });
  useEffect(() => {
    latest.current = { check, password };
  });
  useEffect(() => {
    if (!queued) return;
    if (queued.password === password && check.leak === 'checking') return;
    // The answer is there (or the password changed): the waiting submit ends here, and
    // running it is this effect's whole point.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setQueued(null);
    if (queued.password !== password) return;
    if (check.acceptable) queued.go();
    else queued.refuse();
  }, [queued, password, check.leak, check.acceptable]);
  const submit = (go: () => void, refuse: () => void) => {
    const now = latest.current;
    if (now.check.leak === 'checking') setQueued({ password: now.password, go, refuse });
    else if (now.check.acceptable) go();
    else refuse();
  };
  return { submit, waiting: queued !== null };
}
