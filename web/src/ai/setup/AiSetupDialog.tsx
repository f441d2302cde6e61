// "Unternehmen mit KI aufbauen" / "Bereich mit KI aufbauen": creates the company or
// area, stores the typed key, asks the model for a profile and applies it, showing
// each finished step. A failure keeps the created area for the next attempt.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useRef, useState } from 'react';
import { homeClient } from '@/core/backend/clientRegistry';
import type { AreaSetupProps } from '@/core/frame/viewComponents';
import { dataOrThrow } from '@/shared/backendError';
import { Button } from '@/shared/ui/Button';
import { Input, Textarea } from '@/shared/ui/Input';
import { Modal } from '@/shared/ui/Modal';
import { Select } from '@/shared/ui/Select';
import { aiErrorText, callAi } from '../callAi';
import { kProviders, type ProviderKey } from '../providers';
import { profileRequest } from './profileRequest';
import { buildArea, type BuildResult } from './buildArea';

export type AiSetupProps = AreaSetupProps;

const kSetupProviders: ProviderKey[] = ['anthropic', 'openai', 'google', 'mistral'];

function useCompanyHasKey(companyId: string | null) {
  return useQuery({
    queryKey: ['ai', 'setup-key', companyId],
    queryFn: async () => {
      let q = homeClient().from('ai_keys_public').select('id').eq('active', true).limit(1);
      q = companyId ? q.or(`unternehmen_id.eq.${companyId},and(unternehmen_id.is.null,workspace_id.is.null)`) : q.is('unternehmen_id', null).is('workspace_id', null);
      return (dataOrThrow(await q) as unknown[]).length > 0;
    },
  });
}

export default function AiSetupDialog({ request, onClose, onCreated, onManual }: AiSetupProps) {
  const queryClient = useQueryClient();
  const company = request.kind === 'unternehmen';
  const hasKey = useCompanyHasKey(company ? null : request.companyId).data === true;
  const [name, setName] = useState('');
  const [description, setDescription] = useState('');
  const [provider, setProvider] = useState<ProviderKey>('anthropic');
  const [secret, setSecret] = useState('');
  const [steps, setSteps] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [result, setResult] = useState<BuildResult | null>(null);
  const created = useRef<string | null>(null);
  const ready = name.trim() !== '' && description.trim() !== '' && (secret.trim() !== '' || hasKey);

  const build = async () => {
    setBusy(true);
    setError(null);
    setSteps([]);
    try {
      const r = await buildArea({
        variant: company ? 'unternehmen' : 'bereich',
        companyId: company ? null : request.companyId,
        companyName: company ? null : request.companyName,
        name: name.trim(),
        secret: secret.trim(),
        provider,
        createdArea: created.current,
        onArea: (id) => (created.current = id),
        onStep: (s) => setSteps((all) => [...all, s]),
        ask: (areaId) => callAi(homeClient(), profileRequest(areaId, name, description)),
      });
      await Promise.all([['workspaces'], ['unternehmen']].map((k) => queryClient.invalidateQueries({ queryKey: k })));
      setResult(r);
    } catch (e) {
      const t = aiErrorText(e);
      setError(`${t.title}: ${t.hint}`);
    } finally {
      setBusy(false);
    }
  };

  if (result) {
    return (
      <Modal title={`„${name.trim()}" ist eingerichtet`} onClose={onClose} className="w-[min(34rem,calc(100vw-2rem))]">
        <p className="mt-2 text-sm text-fg">{company ? 'Die KI hat den ersten Bereich auf deine Branche zugeschnitten:' : 'Die KI hat den Bereich auf deine Branche zugeschnitten:'}</p>
        <ul className="mt-2 list-disc pl-5 text-sm text-fg">
          {result.done.map((s) => (
            <li key={s}>{s}</li>
          ))}
        </ul>
        {result.skipped.length > 0 ? (
          <>
            <p className="mt-3 text-sm font-medium text-fg">Nicht übernommen:</p>
            <ul className="mt-1 list-disc pl-5 text-sm text-fg-muted">
              {result.skipped.map((s) => (
                <li key={s.was + s.grund}>
                  {s.was}: {s.grund}
                </li>
              ))}
            </ul>
          </>
        ) : null}
        <div className="mt-4 flex justify-end">
          <Button variant="primary" onClick={() => onCreated(result.areaId)}>
            Zum Bereich
          </Button>
        </div>
      </Modal>
    );
  }

  return (
    <Modal
      title={company ? 'Unternehmen mit KI aufbauen' : 'Bereich mit KI aufbauen'}
      description={
        company
          ? 'Keine fremden Branchenpakete, nur was zu DIR passt. Rechtsform, Steuern und Rechnungsnummern trägst du selbst ein; die KI richtet den ersten Bereich ein.'
          : 'Keine fremden Branchenpakete, nur was zu DIR passt.'
      }
      onClose={busy ? undefined : onClose}
      outsideCloses={false}
      className="w-[min(34rem,calc(100vw-2rem))]"
    >
      <form
        className="mt-4 grid gap-3"
        onSubmit={(e) => {
          e.preventDefault();
          if (ready && !busy) void build();
        }}
      >
        <label className="text-sm font-medium text-fg">
          {company ? 'Name des Unternehmens' : 'Name des Bereichs'}
          <Input autoFocus placeholder="z. B. KFZ-Werkstatt Müller" value={name} onChange={(e) => setName(e.target.value)} disabled={busy} />
        </label>
        <label className="text-sm font-medium text-fg">
          Was macht dein Betrieb?
          <Textarea rows={3} value={description} onChange={(e) => setDescription(e.target.value)} disabled={busy} />
        </label>
        <div>
          <p className="mb-1 text-sm font-medium text-fg">KI-Anbieter</p>
          <Select aria-label="KI-Anbieter" value={provider} onChange={(v) => setProvider(v as ProviderKey)} options={kSetupProviders.map((p) => ({ value: p, label: kProviders[p].label }))} />
        </div>
        <label className="text-sm font-medium text-fg">
          KI-Schlüssel{hasKey ? ' (optional)' : ''}
          <Input type="password" autoComplete="off" placeholder={hasKey ? 'Schlüssel des Unternehmens wird verwendet' : ''} value={secret} onChange={(e) => setSecret(e.target.value)} disabled={busy} />
          <span className="text-xs font-normal text-fg-muted">
            Der Schlüssel wird gegen den echten Anbieter getestet und verschlüsselt gespeichert. Ohne ihn kann die KI den Bereich nicht aufbauen.
          </span>
        </label>
        {steps.length > 0 || busy ? (
          <ul className="text-sm text-fg" aria-live="polite">
            {steps.map((s) => (
              <li key={s}>✓ {s}</li>
            ))}
            {busy ? <li className="text-fg-muted"> läuft…</li> : null}
          </ul>
        ) : null}
        {error ? (
          <p role="alert" className="text-sm text-danger">
            {error}
          </p>
        ) : null}
        <div className="flex flex-wrap items-center justify-between gap-2">
          <button type="button" className="text-sm text-accent underline" onClick={onManual} disabled={busy}>
            {company ? 'Ohne KI, leeres Unternehmen anlegen' : 'Ohne KI, leeren Bereich anlegen'}
          </button>
          <div className="flex gap-2">
            <Button type="button" onClick={onClose} disabled={busy}>
              Abbrechen
            </Button>
            <Button type="submit" variant="primary" disabled={!ready || busy} aria-busy={busy}>
              Aufbauen
            </Button>
          </div>
        </div>
      </form>
    </Modal>
  );
}
