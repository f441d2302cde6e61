// The lock screen above everything while the vault is closed for this page: the master
// password or an emergency code, the countdown after too many tries, and the links to
// reset and to sign out. After opening every cached query is read anew.
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useFeedback } from '@/shared/feedback/feedbackContext';
import { Button } from '@/shared/ui/Button';
import { Input, Label } from '@/shared/ui/Input';
import { cn } from '@/shared/ui/cn';
import { askAndReset } from './resetVault';
import { useCountdown } from './useCountdown';
import type { VaultState } from './vaultApi';
import { openWithCode, openWithPassword, reasonText, type OpenResult } from './vaultOps';

type Tab = 'passwort' | 'code';

export function lockSubtitle(reloaded: boolean): string {
  return reloaded
    ? 'Die Seite wurde neu geladen — der Schlüssel lebt nur im Arbeitsspeicher. Bitte einmal öffnen.'
    : 'Bitte mit dem Master-Passwort öffnen.';
}

export function codesLeftText(open: number): string {
  return `Jeder Code gilt einmal. Danach bleiben ${Math.max(0, open - 1)} übrig — in den Einstellungen lassen sich neue erzeugen.`;
}

export function LockScreen({ state, reloaded, onSignOut }: { state: VaultState; reloaded: boolean; onSignOut: () => void }) {
  const queryClient = useQueryClient();
  const feedback = useFeedback();
  const [tab, setTab] = useState<Tab>('passwort');
  const [value, setValue] = useState('');
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  const [waiting, startWaiting] = useCountdown();

  const submit = async () => {
    if (!value || busy) return;
    setBusy(true);
    setMessage(null);
    let result: OpenResult;
    try {
      result = tab === 'passwort' ? await openWithPassword(value) : await openWithCode(value);
    } catch {
      result = { ok: false, grund: 'fehler', wartesekunden: null };
    }
    setBusy(false);
    if (result.ok) {
      setValue('');
      await queryClient.invalidateQueries();
      return;
    }
    if (result.grund === 'gesperrt') startWaiting(result.wartesekunden ?? 60);
    else setMessage(reasonText(result.grund));
  };

  const tabs: [Tab, string][] = [['passwort', 'Master-Passwort']];
  if (state.codes_offen > 0) tabs.push(['code', 'Notfall-Code']);

  return (
    <div className="fixed inset-0 z-[100] flex items-center justify-center bg-bg p-4" role="dialog" aria-modal="true" aria-labelledby="tresor-gesperrt">
      <div className="w-full max-w-sm space-y-4 rounded-lg border border-line bg-surface p-6 shadow-lg">
        <div>
          <h1 id="tresor-gesperrt" className="text-lg font-semibold">
            Gesperrt
          </h1>
          <p className="text-sm text-fg-muted">{lockSubtitle(reloaded)}</p>
        </div>
        <div className="flex gap-1" role="tablist">
          {tabs.map(([key, label]) => (
            <button
              key={key}
              type="button"
              role="tab"
              aria-selected={tab === key}
              className={cn('rounded px-3 py-1 text-sm', tab === key ? 'bg-subtle font-medium' : 'text-fg-muted')}
              onClick={() => {
                setTab(key);
                setValue('');
                setMessage(null);
              }}
            >
              {label}
            </button>
          ))}
        </div>
        {waiting > 0 ? (
          <p role="alert" className="text-sm text-danger">
            Zu viele Fehlversuche. Noch {waiting} Sekunden.
          </p>
        ) : (
          <form
            className="space-y-3"
            onSubmit={(e) => {
              e.preventDefault();
              void submit();
            }}
          >
            <Label htmlFor="tresor-eingabe">{tab === 'passwort' ? 'Master-Passwort' : 'Notfall-Code'}</Label>
            <Input
              id="tresor-eingabe"
              type={tab === 'passwort' ? 'password' : 'text'}
              autoComplete="off"
              autoFocus
              value={value}
              onChange={(e) => setValue(e.target.value)}
            />
            {tab === 'code' ? <p className="text-xs text-fg-muted">{codesLeftText(state.codes_offen)}</p> : null}
            {busy && tab === 'passwort' ? <p className="text-sm text-fg-muted">Der Schlüssel wird abgeleitet — das dauert bewusst einen Moment.</p> : null}
            {message ? (
              <p role="alert" className="text-sm text-danger">
                {message}
              </p>
            ) : null}
            <Button type="submit" variant="primary" disabled={busy || !value}>
              {tab === 'passwort' ? 'Öffnen' : 'Einlösen'}
            </Button>
          </form>
        )}
        <div className="flex justify-between text-sm">
          <button
            type="button"
            className="text-fg-muted underline"
            onClick={() =>
              void askAndReset(feedback, 'Zur Bestätigung dein KONTO-Passwort (das zum Anmelden)').then((done) => {
                if (done) window.location.reload();
              })
            }
          >
            Master-Passwort vergessen?
          </button>
          <button type="button" className="text-fg-muted underline" onClick={onSignOut}>
            Abmelden
          </button>
        </div>
      </div>
    </div>
  );
}
