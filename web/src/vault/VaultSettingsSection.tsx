// Settings "Sicherheit (Master-Passwort)": the state, what the lock does and does not,
// set-up, lock here or everywhere, change the master password, new codes, reset, and
// the policy of closing by itself.
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { passwordFailures } from '@/core/auth/passwordRules';
import { QueryState } from '@/shared/QueryState';
import { isMissingSchema } from '@/shared/backendError';
import { useErrorToast, useFeedback } from '@/shared/feedback/feedbackContext';
import { Badge } from '@/shared/ui/Badge';
import { Button } from '@/shared/ui/Button';
import { CodeList } from './CodeList';
import { PolicyBlock } from './PolicyBlock';
import { askAndReset } from './resetVault';
import { SetupForm } from './SetupForm';
import { kVaultStateKey, useHeldKey, useVaultState } from './useVaultState';
import { changePassword, lock, lockEverywhere, replaceCodes } from './vaultOps';

export const sessionsClosedText = (n: number) => `${n} ${n === 1 ? 'Sitzung' : 'Sitzungen'} geschlossen.`;

export default function VaultSettingsSection() {
  const queryClient = useQueryClient();
  const feedback = useFeedback();
  const showError = useErrorToast();
  const state = useVaultState();
  const key = useHeldKey();
  const [codes, setCodes] = useState<string[] | null>(null);
  const [busy, setBusy] = useState(false);
  const refresh = () => queryClient.invalidateQueries({ queryKey: kVaultStateKey });
  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } catch (e) {
      showError(e);
    } finally {
      setBusy(false);
      void refresh();
    }
  };

  if (state.isError && isMissingSchema(state.error))
    return (
      <section className="space-y-2">
        <h2 className="text-lg font-semibold">Sicherheit (Master-Passwort)</h2>
        <p className="text-sm">Dieses Velkor kennt die Sicherheitssperre noch nicht — make run</p>
      </section>
    );

  const askPassword = (title: string, label: string) => feedback.prompt({ title, label, type: 'password' });

  const changeMaster = () =>
    run(async () => {
      const old = await askPassword('Master-Passwort ändern', 'Bisheriges Master-Passwort');
      if (!old) return;
      const next = await feedback.prompt({
        title: 'Master-Passwort ändern',
        message: 'Geräte und Notfall-Codes bleiben — sie hängen am Hauptschlüssel, nicht am Passwort.',
        label: 'Neues Master-Passwort',
        type: 'password',
        validate: (v) => passwordFailures(v).join(' ') || null,
      });
      if (!next) return;
      const outcome = await changePassword(old, next);
      if (outcome === 'ok') feedback.toast('Master-Passwort geändert.', 'success');
      else await feedback.alert({ title: 'Nicht geändert', message: outcome === 'falsch' ? 'Das bisherige Master-Passwort stimmt nicht.' : outcome.fehler, variant: 'danger' });
    });

  const newCodes = () =>
    run(async () => {
      const master = await askPassword('Neue Notfall-Codes', 'Master-Passwort');
      if (!master) return;
      const account = await feedback.prompt({
        title: 'Neue Notfall-Codes',
        message: 'Zehn neue Codes',
        label: 'Konto-Passwort',
        placeholder: 'Konto-Passwort (entfällt mit zweitem Faktor)',
        type: 'password',
      });
      if (account === null) return;
      const outcome = await replaceCodes(master, account);
      if ('codes' in outcome) return setCodes(outcome.codes);
      const message =
        outcome.fehler === 'falsch'
          ? 'Das Master-Passwort stimmt nicht.'
          : outcome.fehler === 'nachweis'
            ? 'Zum Ersetzen braucht es zusätzlich dein Konto-Passwort — oder einen frisch bestaetigten zweiten Faktor.'
            : outcome.fehler;
      await feedback.alert({ title: 'Nicht ersetzt', message, variant: 'danger' });
    });

  const everywhere = () =>
    run(async () => {
      const ok = await feedback.confirm({
        title: 'Überall sperren',
        message: 'Schliesst die Sperre auf ALLEN Geräten und in allen Browsern, sofort. Für den Fall, dass ein Gerät abhandengekommen ist.',
        confirmLabel: 'Überall sperren',
        variant: 'danger',
      });
      if (ok) feedback.toast(sessionsClosedText(await lockEverywhere()), 'success');
    });

  return (
    <section className="space-y-4" aria-labelledby="tresor-einstellungen">
      <h2 id="tresor-einstellungen" className="text-lg font-semibold">
        Sicherheit (Master-Passwort)
      </h2>
      <QueryState query={state} what="Sicherheit">
        {(s) =>
          codes ? (
            <CodeList codes={codes} mode="drucken" onDone={() => setCodes(null)} />
          ) : !s.hat_tresor ? (
            <SetupForm onDone={setCodes} />
          ) : (
            <div className="space-y-4">
              <p className="flex items-center gap-2 text-sm">
                Zustand: <Badge tone={s.offen && key ? 'success' : 'neutral'}>{s.offen && key ? 'offen' : 'zu'}</Badge>
              </p>
              <div className="space-y-1 text-sm">
                <p className="font-medium">Was die Sperre tut und was nicht.</p>
                <p className="text-fg-muted">
                  Eine gesperrte Anmeldung bekommt aus der Datenbank nichts, auch wenn jemand an der Oberfläche vorbei fragt. Der Betreiber des Servers sieht
                  weiterhin alles. Nach vier Stunden geht der Tresor auch bei Betrieb von selbst zu.
                </p>
                <p className="font-medium">Und was er (noch) nicht tut.</p>
                <p className="text-fg-muted">Noch ist kein einzelnes Feld damit verschlüsselt: Der Tresor ist eine Zugangssperre, keine Ende-zu-Ende-Verschlüsselung.</p>
              </div>
              <div className="flex flex-wrap gap-2">
                <Button disabled={busy} onClick={() => void run(lock)}>
                  Jetzt sperren
                </Button>
                <Button disabled={busy} onClick={() => void changeMaster()}>
                  Master-Passwort ändern
                </Button>
                <Button disabled={busy} onClick={() => void newCodes()}>
                  Neue Notfall-Codes
                </Button>
                <Button disabled={busy} variant="danger" onClick={() => void everywhere()}>
                  Überall sperren
                </Button>
                <Button disabled={busy} variant="ghost" onClick={() => void run(async () => void (await askAndReset(feedback, 'Zur Bestätigung dein Konto-Passwort')))}>
                  Zurücksetzen
                </Button>
              </div>
              <PolicyBlock />
            </div>
          )
        }
      </QueryState>
    </section>
  );
}
