// "E-Mail ändern": confirmed with the current password; the new address counts only
// once the link in the mail to it is clicked.
import { useState, type FormEvent } from 'react';
import { Button } from '../../../shared/ui/Button';
import { Input, Label } from '../../../shared/ui/Input';
import { homeClient, homeInstallation } from '../../backend/clientRegistry';
import { ErrorBox } from '../AuthLayout';
import { confirmPassword } from '../confirmPassword';

/** What is wrong with the new address, or null. */
export function emailChangeProblem(next: string, current: string): string | null {
  if (!next.includes('@')) return 'Bitte eine gültige Adresse eingeben.';
  if (next === current.toLowerCase()) return 'Das ist bereits die Adresse dieses Kontos.';
  return null;
}

export function EmailChange({ email }: { email: string }) {
  const [next, setNext] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [sent, setSent] = useState<string | null>(null);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setError(null);
    setSent(null);
    const address = next.trim().toLowerCase();
    const problem = emailChangeProblem(address, email);
    if (problem) return setError(problem);
    setBusy(true);
    try {
      if (!(await confirmPassword(homeInstallation()!, email, password))) return setError('Das aktuelle Passwort stimmt nicht.');
      const { error: updateError } = await homeClient().auth.updateUser({ email: address });
      if (updateError) return setError(updateError.message);
      setPassword('');
      setSent(`Eine Bestätigung ist an ${address} unterwegs. Bis du den Link darin anklickst, gilt weiter ${email}.`);
    } finally {
      setBusy(false);
    }
  };

  return (
    <form className="space-y-3" onSubmit={(e) => void submit(e)}>
      <h3 className="font-medium text-fg">E-Mail ändern</h3>
      <div>
        <Label htmlFor="email-neu">Neue E-Mail-Adresse</Label>
        <Input id="email-neu" type="email" value={next} onChange={(e) => setNext(e.target.value)} />
      </div>
      <div>
        <Label htmlFor="email-passwort">Aktuelles Passwort</Label>
        <Input id="email-passwort" type="password" autoComplete="current-password" value={password} onChange={(e) => setPassword(e.target.value)} />
      </div>
      {error ? <ErrorBox>{error}</ErrorBox> : null}
      {sent ? <p className="text-sm text-success">{sent}</p> : null}
      <Button type="submit" variant="primary" disabled={busy}>
        E-Mail ändern
      </Button>
    </form>
  );
}
