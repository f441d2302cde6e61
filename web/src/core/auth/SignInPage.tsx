// "Anmelden": e-mail and password through `anmelden`, the forgotten-password mail and
// the note that accounts come by invitation only.
import { useRef, useState, type FormEvent } from 'react';
import { isDesktop } from '../../shared/desktop';
import { reportFailure } from '../../shared/reportPort';
import { Button } from '../../shared/ui/Button';
import { Input, Label } from '../../shared/ui/Input';
import { homeClient, homeInstallation } from '../backend/clientRegistry';
import { AuthLayout, ErrorBox } from './AuthLayout';
import { Captcha, captchaSiteKey, type CaptchaHandle } from './Captcha';
import { captchaField, kInitialCaptcha, type CaptchaState } from './captchaState';
import { signIn } from './signIn';
import type { SignInResult } from './signInOutcome';

/** Where a reset link leads: the public web address in the desktop program, else this origin. */
export function resetRedirect(): string {
  return isDesktop() ? (import.meta.env.VITE_VELKOR_WEB_URL ?? window.location.origin) : window.location.origin;
}

export default function SignInPage() {
  const [email, setEmail] = useState('');
  const [passwort, setPasswort] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [note, setNote] = useState<string | null>(null);
  const siteKey = captchaSiteKey();
  const [captcha, setCaptcha] = useState<CaptchaState>(kInitialCaptcha);
  const captchaRef = useRef<CaptchaHandle>(null);
  // Without a token or a problem the server would refuse anyway; with a problem it decides.
  const waitingForCaptcha = siteKey !== '' && !captcha.token && !captcha.problem;

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setBusy(true);
    setError(null);
    setNote(null);
    const inst = homeInstallation();
    const turnstile = captchaField(siteKey !== '', captcha);
    const result: SignInResult = inst
      ? await signIn(homeClient(), inst, email.trim(), passwort, turnstile)
      : { ok: false, grund: 'fehler', text: 'Keine Verbindung. Bitte später erneut versuchen.' };
    setBusy(false);
    if (result.ok) return; // the auth event takes the page on
    setError(result.text);
    if (result.grund === 'fehler') {
      reportFailure(new Error(result.ursache ?? result.text), 'anmeldung/fehlgeschlagen', {
        grund: result.grund,
        imProgramm: isDesktop(),
        turnstile: turnstile?.startsWith('problem:') ? turnstile : 'ok',
      });
    }
    captchaRef.current?.reset();
  };

  const forgotten = async () => {
    setError(null);
    if (!email.trim()) {
      setNote(null);
      setError('Bitte trage oben zuerst deine E-Mail-Adresse ein.');
      return;
    }
    await homeClient()
      .auth.resetPasswordForEmail(email.trim(), { redirectTo: resetRedirect() })
      .catch(() => undefined);
    setNote(
      'Falls zu dieser E-Mail-Adresse ein Konto besteht, ist gerade eine Nachricht mit einem Link zum Zurücksetzen unterwegs. Bitte auch den Spam-Ordner prüfen — und den Link in DIESEM Browser öffnen, sonst lässt er sich nicht einlösen.',
    );
  };

  return (
    <AuthLayout title="Anmelden" lead="Willkommen zurück.">
      <form className="space-y-4" onSubmit={(e) => void submit(e)}>
        <div>
          <Label htmlFor="anmelden-email">E-Mail</Label>
          <Input id="anmelden-email" type="email" autoComplete="username" value={email} onChange={(e) => setEmail(e.target.value)} />
        </div>
        <div>
          <Label htmlFor="anmelden-passwort">Passwort</Label>
          <Input
            id="anmelden-passwort"
            type="password"
            autoComplete="current-password"
            value={passwort}
            onChange={(e) => setPasswort(e.target.value)}
          />
        </div>
        {siteKey ? <Captcha ref={captchaRef} siteKey={siteKey} onChange={setCaptcha} /> : null}
        {error ? <ErrorBox>{error}</ErrorBox> : null}
        {note ? <p className="rounded-vk bg-success-soft px-3 py-2 text-sm text-fg">{note}</p> : null}
        <div className="flex items-center justify-between gap-3">
          <Button type="submit" variant="primary" disabled={busy || waitingForCaptcha}>
            Anmelden
          </Button>
          <button type="button" className="text-sm text-accent hover:underline" onClick={() => void forgotten()}>
            Passwort vergessen?
          </button>
        </div>
      </form>
      <p className="mt-6 text-sm text-fg-muted">
        Neu hier? Ein Zugang entsteht nur auf Einladung. Bitte deinen Admin um eine Einladung — du bekommst dann eine E-Mail, über die du dein Passwort festlegst.
      </p>
    </AuthLayout>
  );
}
