// Choosing the master password: the sign-in's password rules, then the derivation
// (Argon2id takes a moment on purpose) and the set-up. A failure shows under the form;
// nothing is stored. Answers the ten codes to show once.
import { useState } from 'react';
import { kFulfilFirst, PasswordField } from '@/core/auth/PasswordField';
import { usePasswordCheck, useSubmitWhenChecked } from '@/core/auth/usePasswordCheck';
import { errorMessage } from '@/shared/backendError';
import { Button } from '@/shared/ui/Button';
import { setUp } from './vaultOps';

export function SetupForm({ onDone, idleSeconds }: { onDone: (codes: string[]) => void; idleSeconds?: number }) {
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const check = usePasswordCheck(password, []);
  const checked = useSubmitWhenChecked(check, password);
  const derive = async () => {
    setBusy(true);
    setError(null);
    try {
      onDone(await setUp(password, idleSeconds));
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <form
      className="space-y-3"
      onSubmit={(e) => {
        e.preventDefault();
        checked.submit(
          () => void derive(),
          () => setError(kFulfilFirst),
        );
      }}
    >
      <PasswordField id="master-passwort" label="Master-Passwort" value={password} onChange={setPassword} check={check} />
      {busy ? <p className="text-sm text-fg-muted">Der Schlüssel wird abgeleitet (Argon2id) — das dauert bewusst einen Moment.</p> : null}
      {error ? (
        <p role="alert" className="text-sm text-danger">
          {error}
        </p>
      ) : null}
      <Button type="submit" variant="primary" disabled={busy || checked.waiting}>
        Sicherheit einrichten
      </Button>
    </form>
  );
}
