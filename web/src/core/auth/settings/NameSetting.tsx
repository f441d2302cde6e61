// "Mein Name": the name others see; without one they see the e-mail address.
import { useQueryClient } from '@tanstack/react-query';
import { useState, type FormEvent } from 'react';
import { errorMessage } from '../../../shared/backendError';
import { Button } from '../../../shared/ui/Button';
import { Input, Label } from '../../../shared/ui/Input';
import { ErrorBox } from '../AuthLayout';
import { profileKey, saveFullName } from '../useProfile';
import { useFlash } from './useFlash';

export function NameSetting({ userId, name }: { userId: string; name: string }) {
  const queryClient = useQueryClient();
  const [value, setValue] = useState(name);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [flash, setFlash] = useFlash();

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setBusy(true);
    setError(null);
    try {
      await saveFullName(userId, value);
      await queryClient.invalidateQueries({ queryKey: profileKey(userId) });
      setFlash('Gespeichert');
    } catch (err) {
      setError(errorMessage(err));
    } finally {
      setBusy(false);
    }
  };

  return (
    <form className="space-y-3" onSubmit={(e) => void submit(e)}>
      <h3 className="font-medium text-fg">Mein Name</h3>
      <div>
        <Label htmlFor="mein-name">Vor- und Nachname</Label>
        <Input id="mein-name" value={value} onChange={(e) => setValue(e.target.value)} />
      </div>
      {!value.trim() ? <p className="text-sm text-warning">Ohne Namen sehen andere statt deines Namens deine E-Mail-Adresse.</p> : null}
      {error ? <ErrorBox>{error}</ErrorBox> : null}
      {flash ? <p className="text-sm text-success">{flash}</p> : null}
      <Button type="submit" variant="primary" disabled={busy}>
        Speichern
      </Button>
    </form>
  );
}
