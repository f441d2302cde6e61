// "KI-Schlüssel hinzufügen": provider, label, for Ollama the server's address, the
// key; "Testen und speichern" tests it against the real provider before anything is
// stored.
import { useState } from 'react';
import type { AreaRow } from '@/core/company/rows';
import { useFeedback } from '@/shared/feedback/feedbackContext';
import { Button } from '@/shared/ui/Button';
import { Input } from '@/shared/ui/Input';
import { Select } from '@/shared/ui/Select';
import { AiErrorBox } from '../AiErrorBox';
import { kProviders, type ProviderKey } from '../providers';
import { addAiKey } from './aiSettingsApi';

export function AddKeyForm({ area, onDone, onCancel }: { area: AreaRow; onDone: () => void; onCancel: () => void }) {
  const { toast } = useFeedback();
  const [provider, setProvider] = useState<ProviderKey>('anthropic');
  const [label, setLabel] = useState('');
  const [baseUrl, setBaseUrl] = useState('');
  const [secret, setSecret] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const ollama = provider === 'ollama';
  const ready = (secret.trim() !== '' || ollama) && (!ollama || baseUrl.trim() !== '');

  const save = async () => {
    setBusy(true);
    setError(null);
    try {
      const r = await addAiKey(area, {
        provider,
        label: label.trim() || kProviders[provider].label,
        secret: secret.trim(),
        ...(ollama ? { base_url: baseUrl.trim() } : {}),
      });
      toast(`Schlüssel geprüft und gespeichert (getestet mit ${r.tested_with}).`, 'success');
      onDone();
    } catch (e) {
      setError(e);
    } finally {
      setBusy(false);
    }
  };

  return (
    <form
      className="grid gap-3 rounded-vk border border-line p-3 sm:max-w-xl"
      onSubmit={(e) => {
        e.preventDefault();
        if (ready && !busy) void save();
      }}
    >
      <div>
        <p className="mb-1 text-sm font-medium text-fg">Anbieter</p>
        <Select aria-label="Anbieter" value={provider} onChange={(v) => setProvider(v as ProviderKey)} options={Object.entries(kProviders).map(([value, p]) => ({ value, label: p.label }))} />
      </div>
      <label className="text-sm font-medium text-fg">
        Bezeichnung
        <Input placeholder={kProviders[provider].label} value={label} onChange={(e) => setLabel(e.target.value)} />
      </label>
      {ollama ? (
        <label className="text-sm font-medium text-fg">
          Adresse deines Servers
          <Input placeholder="https://ki.example.org:11434" value={baseUrl} onChange={(e) => setBaseUrl(e.target.value)} />
          <span className="text-xs font-normal text-fg-muted">Muss vom Server aus erreichbar sein.</span>
        </label>
      ) : null}
      <label className="text-sm font-medium text-fg">
        Schlüssel
        <Input type="password" autoComplete="off" value={secret} onChange={(e) => setSecret(e.target.value)} />
        <span className="text-xs font-normal text-fg-muted">Wird verschlüsselt gespeichert; sichtbar bleiben nur die letzten vier Zeichen.</span>
      </label>
      {error ? <AiErrorBox error={error} extra="Es wurde nichts gespeichert. Prüfe den Schlüssel und versuch es erneut." /> : null}
      <div className="flex gap-2">
        <Button type="submit" disabled={!ready || busy} aria-busy={busy}>
          {busy ? 'Wird getestet…' : 'Testen und speichern'}
        </Button>
        <Button type="button" variant="ghost" onClick={onCancel} disabled={busy}>
          Abbrechen
        </Button>
      </div>
    </form>
  );
}
