// The password rules and the leak check for one field, as the person types.
import { useEffect, useMemo, useState } from 'react';
import { isLeaked, kLeakCheckDelayMs } from './leakCheck';
import { passwordFailures, passwordStrength, type Strength } from './passwordRules';

export type LeakState = 'idle' | 'checking' | 'leaked' | 'clean';

export interface PasswordCheck {
  failures: string[];
  strength: Strength;
  leak: LeakState;
  /** Rules pass and the leak check found nothing for exactly this password. */
  acceptable: boolean;
}

export function usePasswordCheck(password: string, extraWords: readonly string[]): PasswordCheck {
  const key = extraWords.join('\n');
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the words' content, not the array's identity
  const failures = useMemo(() => passwordFailures(password, extraWords), [password, key]);
  const [checked, setChecked] = useState<{ password: string; leaked: boolean } | null>(null);
  const rulesPass = password !== '' && failures.length === 0;

  useEffect(() => {
    if (!rulesPass) return;
    let live = true;
    const timer = setTimeout(() => {
      void isLeaked(password).then((leaked) => {
        if (live) setChecked({ password, leaked });
      });
    }, kLeakCheckDelayMs);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [password, rulesPass]);

  const leak: LeakState = !rulesPass
    ? 'idle'
    : checked?.password !== password
      ? 'checking'
      : checked.leaked
        ? 'leaked'
        : 'clean';
  return { failures, strength: passwordStrength(password), leak, acceptable: leak === 'clean' };
}
