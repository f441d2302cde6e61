// The mandatory set-up when the account needs a master password and has none: above
// everything, with "Abmelden" as the only other way out.
import { CodeList } from './CodeList';
import { SetupForm } from './SetupForm';

export function SetupOverlay({ codes, onCodes, onDone, onSignOut }: { codes: string[] | null; onCodes: (c: string[]) => void; onDone: () => void; onSignOut: () => void }) {
  return (
    <div className="fixed inset-0 z-[100] flex items-center justify-center bg-bg/95 p-4" role="dialog" aria-modal="true">
      <div className="w-full max-w-md space-y-4 rounded-lg border border-line bg-surface p-6 shadow-lg">
        {codes ? (
          <>
            <h1 className="text-lg font-semibold">Sicherheit eingerichtet</h1>
            <CodeList codes={codes} mode="kopieren" onDone={onDone} />
          </>
        ) : (
          <>
            <h1 className="text-lg font-semibold">Master-Passwort festlegen</h1>
            <p className="text-sm">
              Ab jetzt sind Belege, Postfächer und Geschäftsdaten zusätzlich durch ein Master-Passwort geschützt. Es ist <strong>nicht</strong> dein
              Anmelde-Passwort und lässt sich <strong>nicht zurücksetzen</strong> — wer es verliert, kommt nur über einen Notfall-Code hinein.
            </p>
            <SetupForm onDone={onCodes} />
            <button type="button" className="text-sm text-fg-muted underline" onClick={onSignOut}>
              Abmelden
            </button>
          </>
        )}
      </div>
    </div>
  );
}
