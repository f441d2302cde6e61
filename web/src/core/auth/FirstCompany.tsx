// "Dein Unternehmen": the first company of an account that may create one; its first
// area comes with it.
import { useQueryClient } from '@tanstack/react-query';
import { useState, type FormEvent } from 'react';
import { dataOrThrow, errorMessage } from '../../shared/backendError';
import { Button } from '../../shared/ui/Button';
import { Input, Label } from '../../shared/ui/Input';
import { homeClient } from '../backend/clientRegistry';
import { AuthLayout, ErrorBox } from './AuthLayout';
import { companySlug } from './slug';

export function FirstCompany() {
  const queryClient = useQueryClient();
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    const trimmed = name.trim();
    if (!trimmed) return;
    setBusy(true);
    setError(null);
    try {
      dataOrThrow(
        await homeClient().rpc('create_unternehmen', { p_name: trimmed, p_slug: companySlug(trimmed), p_branche: 'blank', p_kind: 'blank' }),
      );
      await queryClient.invalidateQueries({ queryKey: ['workspaces'] });
    } catch (err) {
      setError(errorMessage(err));
    } finally {
      setBusy(false);
    }
  };

  return (
    <AuthLayout
      title="Dein Unternehmen"
      lead="Das Unternehmen trägt Rechtsform, Steuernummer, Rechnungsnummern und den Produktstamm. Darunter legst du Bereiche an — einen Shop, eine Agentur, einen Standort. Sie arbeiten getrennt und rechnen gemeinsam."
    >
      <form className="space-y-4" onSubmit={(e) => void submit(e)}>
        <div>
          <Label htmlFor="unternehmen-name">Name</Label>
          <Input id="unternehmen-name" placeholder="z. B. Nordlicht Handel GmbH" value={name} onChange={(e) => setName(e.target.value)} />
        </div>
        {error ? <ErrorBox>{error}</ErrorBox> : null}
        <Button type="submit" variant="primary" disabled={busy || !name.trim()}>
          Loslegen
        </Button>
      </form>
    </AuthLayout>
  );
}
