// "Neues Passwort": after a reset link signed the person in.
import { useState, type FormEvent } from 'react';
import { isDesktop } from '../../shared/desktop';
import { reportFailure } from '../../shared/reportPort';
import { Button } from '../../shared/ui/Button';
import { Input, Label } from '../../shared/ui/Input';
import { homeClient } from '../backend/clientRegistry';
import { AuthLayout, ErrorBox } from './AuthLayout';
import { kFulfilFirst, PasswordField } from './PasswordField';
import { translatePasswordMessage } from './signInOutcome';
import { usePasswordCheck, useSubmitWhenChecked } from './usePasswordCheck';

export default function NewPasswordPage({ email, onContinue }: { email: string; onContinue: () => void }) {
  const [passwort, setPasswort] = useState('');
  const [again, setAgain] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [done, setDone] = useState(false);
  const check = usePasswordCheck(passwort, [email]);
  const gate = useSubmitWhenChecked(check, passwort);

  if (done) {
    return (
      <AuthLayout title="Passwort gesetzt" lead="Du kannst jetzt mit dem neuen Passwort weiterarbeiten.">
        <Button variant="primary" onClick={onContinue}>
          Weiter
        </Button>
      </AuthLayout>
    );
  }

  const save = async () => {
    if (passwort !== again) return setError('Die beiden Passwörter stimmen nicht überein.');
    setBusy(true);
    setError(null);
    const { error: updateError } = await homeClient().auth.updateUser({ password: passwort });
    setBusy(false);
    if (!updateError) return setDone(true);
    const text = translatePasswordMessage(updateError.message);
    setError(text);
    // A message the table knows is the person's to fix; any other is a fault.
    if (text === updateError.message) reportFailure(updateError, 'passwort-neu/fehlgeschlagen', { imProgramm: isDesktop() });
  };

  const submit = (e: FormEvent) => {
    e.preventDefault();
    setError(null);
    gate.submit(() => void save(), () => setError(kFulfilFirst));
  };

  return (
    <AuthLayout title="Neues Passwort" lead="Leg ein neues Passwort für dein Konto fest.">
      <form className="space-y-4" onSubmit={submit}>
        <PasswordField id="neu-passwort" label="Neues Passwort" value={passwort} onChange={setPasswort} check={check} />
        <div>
          <Label htmlFor="neu-bestaetigen">Passwort bestätigen</Label>
          <Input id="neu-bestaetigen" type="password" autoComplete="new-password" value={again} onChange={(e) => setAgain(e.target.value)} />
        </div>
        {error ? <ErrorBox>{error}</ErrorBox> : null}
        <Button type="submit" variant="primary" disabled={busy || gate.waiting}>
          Passwort speichern
        </Button>
      </form>
    </AuthLayout>
  );
}
