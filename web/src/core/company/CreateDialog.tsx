// "Neues Unternehmen" and "Neuer Bereich in ⟨Unternehmen⟩" from the area switcher.
import { useQueryClient } from '@tanstack/react-query';
import { Suspense, useState, type FormEvent } from 'react';
import { dataOrThrow, errorMessage } from '../../shared/backendError';
import { Button } from '../../shared/ui/Button';
import { Input } from '../../shared/ui/Input';
import { Modal } from '../../shared/ui/Modal';
import { Select } from '../../shared/ui/Select';
import { homeClient } from '../backend/clientRegistry';
import { areaSlug, companySlug } from '../auth/slug';
import { kAreaKinds } from '../frame/AreaSwitcher';
import { useViewComponents } from '../frame/viewComponents';

export type CreateRequest = { kind: 'unternehmen' } | { kind: 'bereich'; companyId: string; companyName: string };

export function CreateDialog({ request, onClose, onCreated }: { request: CreateRequest; onClose: () => void; onCreated: (areaId: string) => void }) {
  const queryClient = useQueryClient();
  const [name, setName] = useState('');
  const [kind, setKind] = useState('blank');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const company = request.kind === 'unternehmen';
  const { areaSetup: AreaSetup } = useViewComponents();
  const [withAi, setWithAi] = useState(false);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    const trimmed = name.trim();
    if (!trimmed) return;
    setBusy(true);
    setError(null);
    try {
      let areaId: string;
      if (company) {
        const row = dataOrThrow(
          await homeClient().rpc('create_unternehmen', {
            p_name: trimmed,
            p_slug: companySlug(trimmed),
            p_branche: kind === 'agency' ? 'agency' : 'blank',
            p_kind: kind,
          }),
        ) as { id: string };
        const areas = dataOrThrow(await homeClient().from('workspaces').select('id').eq('unternehmen_id', row.id)) as { id: string }[];
        areaId = areas[0]?.id ?? '';
      } else {
        const row = dataOrThrow(
          await homeClient().rpc('create_bereich', { p_unternehmen_id: request.companyId, p_name: trimmed, p_slug: areaSlug(trimmed), p_kind: kind }),
        ) as { id: string };
        areaId = row.id;
      }
      await Promise.all(
        [['workspaces'], ['unternehmen'], ['darf_unternehmen_anlegen'], ['darf_bereich_anlegen']].map((k) => queryClient.invalidateQueries({ queryKey: k })),
      );
      onCreated(areaId);
    } catch (err) {
      setError(errorMessage(err));
    } finally {
      setBusy(false);
    }
  };

  const lead = company
    ? 'Eine eigene Firma: eigene Rechtsform, eigene Steuernummer, eigener Rechnungsnummernkreis, eigener Produktstamm. Der erste Bereich entsteht gleich mit; weitere legst du danach im Baum direkt darunter an.'
    : 'Ein eigener Arbeitsbereich mit eigenen Belegen, Aufträgen, Mails und Aufgaben. Rechtsform, Steuernummer, Nummernkreis, Produkte und Kontakte teilt er sich mit dem Unternehmen — genau dafür gibt es die Ebene.';
  if (withAi && AreaSetup) {
    return (
      <Suspense fallback={null}>
        <AreaSetup request={request} onClose={onClose} onCreated={onCreated} onManual={() => setWithAi(false)} />
      </Suspense>
    );
  }
  return (
    <Modal
      title={company ? 'Neues Unternehmen' : `Neuer Bereich in ${request.companyName}`}
      description={lead}
      onClose={onClose}
      className="w-[min(30rem,calc(100vw-2rem))]"
    >
      <form className="mt-4 space-y-4" onSubmit={(e) => void submit(e)}>
        <label className="block text-sm font-medium text-fg">
          Name
          <Input
            autoFocus
            value={name}
            onChange={(e) => setName(e.target.value)}
            placeholder={company ? 'z. B. Nordlicht Handel GmbH' : 'z. B. Shop AT'}
            className="mt-1"
          />
        </label>
        <div>
          <p className="mb-1 text-sm font-medium text-fg">Art</p>
          <Select aria-label="Art" value={kind} onChange={setKind} options={Object.entries(kAreaKinds).map(([value, label]) => ({ value, label }))} />
          <p className="mt-1 text-xs text-fg-muted">Bestimmt, welche Module vorausgewählt sind. Alles lässt sich später umschalten.</p>
        </div>
        {error ? <p className="text-sm text-danger">{error}</p> : null}
        {AreaSetup ? (
          <button type="button" className="text-sm text-accent underline" onClick={() => setWithAi(true)}>
            Oder: mit KI auf deine Branche aufbauen lassen
          </button>
        ) : null}
        <div className="flex justify-end gap-2">
          <Button onClick={onClose}>Abbrechen</Button>
          <Button type="submit" variant="primary" disabled={busy || !name.trim()}>
            Anlegen
          </Button>
        </div>
      </form>
    </Modal>
  );
}
