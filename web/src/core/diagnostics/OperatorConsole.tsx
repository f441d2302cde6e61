// The operator's account console: every account of the installation with its state,
// and per account its name, whether it may create companies, the lock and a note.
// The server checks each step (only operators; nobody locks himself).
import { useState } from 'react';
import { useErrorToast, useFeedback } from '@/shared/feedback/feedbackContext';
import { QueryState } from '@/shared/QueryState';
import { Button } from '@/shared/ui/Button';
import { agoText } from './relativeTime';
import { type OperatorAccount, useOperatorAccounts, useSaveAccount } from './systemData';

function RightsEditor({ account, areaId, onDone }: { account: OperatorAccount; areaId: string; onDone: () => void }) {
  const [name, setName] = useState(account.name ?? '');
  const [darf, setDarf] = useState<'offen' | 'ja' | 'nein'>(account.darf_unternehmen === null ? 'offen' : account.darf_unternehmen ? 'ja' : 'nein');
  const [gesperrt, setGesperrt] = useState(account.gesperrt);
  const [notiz, setNotiz] = useState(account.notiz ?? '');
  const [busy, setBusy] = useState(false);
  const save = useSaveAccount(areaId);
  const showError = useErrorToast();
  const { toast } = useFeedback();
  const submit = async () => {
    setBusy(true);
    try {
      await save(account.user_id, name.trim(), { darf: darf === 'offen' ? null : darf === 'ja', gesperrt, notiz });
      toast('Gespeichert.', 'success');
      onDone();
    } catch (e) {
      showError(e);
    } finally {
      setBusy(false);
    }
  };
  return (
    <form
      className="mt-2 space-y-2 rounded-vk border border-line p-3 text-sm"
      aria-label={`Rechte von ${account.email}`}
      onSubmit={(e) => {
        e.preventDefault();
        void submit();
      }}
    >
      <label className="block">
        Name
        <input className="mt-1 block w-full rounded-vk border border-line bg-surface px-2 py-1" value={name} placeholder={account.email} onChange={(e) => setName(e.target.value)} />
      </label>
      <fieldset>
        <legend>Darf eigene Unternehmen anlegen</legend>
        {(
          [
            ['offen', 'Nicht entschieden'],
            ['ja', 'Ja'],
            ['nein', 'Nein'],
          ] as const
        ).map(([key, label]) => (
          <label key={key} className="mr-3 inline-flex items-center gap-1">
            <input type="radio" name={`darf-${account.user_id}`} checked={darf === key} onChange={() => setDarf(key)} />
            {label}
          </label>
        ))}
      </fieldset>
      <label className="flex items-center gap-2">
        <input type="checkbox" checked={gesperrt} onChange={(e) => setGesperrt(e.target.checked)} />
        Konto sperren
      </label>
      <label className="block">
        Notiz
        <textarea className="mt-1 block w-full rounded-vk border border-line bg-surface px-2 py-1" value={notiz} onChange={(e) => setNotiz(e.target.value)} />
      </label>
      <div className="flex gap-2">
        <Button type="submit" size="sm" disabled={busy}>
          Speichern
        </Button>
        <Button type="button" size="sm" variant="ghost" onClick={onDone}>
          Abbrechen
        </Button>
      </div>
    </form>
  );
}

export function OperatorConsole({ areaId, now }: { areaId: string; now: Date }) {
  const accounts = useOperatorAccounts(areaId, true);
  const [editing, setEditing] = useState<string | null>(null);
  return (
    <section className="space-y-2" aria-label="Konten im Velkor">
      <h2 className="text-base font-semibold text-fg">Konten im Velkor</h2>
      <QueryState query={accounts} what="Die Konten" empty="Noch keine Konten.">
        {(rows) => (
          <ul className="divide-y divide-line rounded-vk border border-line">
            {rows.map((a) => (
              <li key={a.user_id} className="px-3 py-2 text-sm">
                <div className="flex flex-wrap items-center gap-2">
                  <span className="font-medium text-fg">{a.name || a.email}</span>
                  {a.name ? <span className="text-fg-muted">{a.email}</span> : null}
                  {a.betreiber ? <span className="rounded-full bg-subtle px-2 text-xs">Betreiber</span> : null}
                  {a.gesperrt ? <span className="rounded-full bg-danger-soft px-2 text-xs text-danger">gesperrt</span> : null}
                  <span className="flex-1" />
                  <Button size="sm" variant="secondary" onClick={() => setEditing(editing === a.user_id ? null : a.user_id)}>
                    Rechte
                  </Button>
                </div>
                <p className="text-xs text-fg-muted">
                  {a.unternehmen} Unternehmen · {a.bereiche} einzelne Bereiche · Master-Passwort {a.master_passwort ? 'ja' : 'nein'} · {a.geraete}{' '}
                  {a.geraete === 1 ? 'Gerät' : 'Geräte'}
                  {a.zuletzt_gesehen ? ` · zuletzt gesehen ${agoText(a.zuletzt_gesehen, now)}` : ''}
                </p>
                {editing === a.user_id ? <RightsEditor account={a} areaId={areaId} onDone={() => setEditing(null)} /> : null}
              </li>
            ))}
          </ul>
        )}
      </QueryState>
    </section>
  );
}
