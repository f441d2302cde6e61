// "Passwort ändern": the current password is confirmed first, then the new one set.
import { useState, type FormEvent } from 'react';
import { Button } from '../../../shared/ui/Button';
import { Input, Label } from '../../../shared/ui/Input';
import { homeClient, homeInstallation } from '../../backend/clientRegistry';
import { ErrorBox } from '../AuthLayout';
import { confirmPassword } from '../confirmPassword';
import { kFulfilFirst, PasswordField } from '../PasswordField';
import { translatePasswordMessage } from '../signInOutcome';
import { usePasswordCheck, useSubmitWhenChecked } from '../usePasswordCheck';
import { useFlash } from './useFlash';

export function PasswordChange({ email, name }: { email: string; name: string }) {
  const [current, setCurrent] = useState('');
  const [next, setNext] = useState('');
  const [again, setAgain] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [flash, setFlash] = useFlash();
  const check = usePasswordCheck(next, [email, name]);
  const gate = useSubmitWhenChecked(check, next);

  const submit = (e: FormEvent) => {
    e.preventDefault();
    setError(null);
    gate.submit(() => void change(), () => setError(kFulfilFirst));
  };

  const change = async () => {
    if (next !== again) return setError('Die beiden Passwörter stimmen nicht überein.');
    setBusy(true);
    try {
      if (!(await confirmPassword(homeInstallation()!, email, current))) return setError('Das aktuelle Passwort stimmt nicht.');
      const { error: updateError } = await homeClient().auth.updateUser({ password: next });
      if (updateError) return setError(translatePasswordMessage(updateError.message));
      setCurrent('');
      setNext('');
      setAgain('');
      setFlash('Passwort geändert.');
    } finally {
      setBusy(false);
    }
  };

  return (
    <form className="space-y-3" onSubmit={submit}>
      <h3 className="font-medium text-fg">Passwort ändern</h3>
      <div>
        <Label htmlFor="pw-aktuell">Aktuelles Passwort</Label>
        <Input id="pw-aktuell" type="password" autoComplete="current-password" value={current} onChange={(e) => setCurrent(e.target.value)} />
      </div>
      <PasswordField id="pw-neu" label="Neues Passwort" value={next} onChange={setNext} check={check} />
      <div>
        <Label htmlFor="pw-wiederholen">Passwort bestätigen</Label>
        <Input id="pw-wiederholen" type="password" autoComplete="new-password" value={again} onChange={(e) => setAgain(e.target.value)} />
      </div>
      {error ? <ErrorBox>{error}</ErrorBox> : null}
      {flash ? <p className="text-sm text-success">{flash}</p> : null}
      <Button type="submit" variant="primary" disabled={busy || gate.waiting}>
        Passwort ändern
      </Button>
    </form>
  );
}
