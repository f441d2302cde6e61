// Accepting an invitation. A sign-in that already exists on this device is ended first,
// after asking (the link may have been opened by mistake), and on this device only: the
// person's other devices stay signed in.
import { useEffect, useState, type FormEvent } from 'react';
import { isDesktop } from '../../shared/desktop';
import { useFeedback } from '../../shared/feedback/feedbackContext';
import { reportFailure } from '../../shared/reportPort';
import { Button } from '../../shared/ui/Button';
import { Input, Label } from '../../shared/ui/Input';
import { homeClient, homeInstallation } from '../backend/clientRegistry';
import { AuthLayout, ErrorBox } from './AuthLayout';
import { acceptInvitation, invitationInfo, type InvitationInfo } from './einladung';
import { kFulfilFirst, PasswordField } from './PasswordField';
import { usePasswordCheck, useSubmitWhenChecked } from './usePasswordCheck';

type Stage = { kind: 'ending' } | { kind: 'loading' } | { kind: 'info'; info: InvitationInfo } | { kind: 'done'; email: string };

export default function InvitationPage({ token, onEnter, onToSignIn }: { token: string; onEnter: () => void; onToSignIn: () => void }) {
  const [stage, setStage] = useState<Stage>({ kind: 'loading' });
  const { confirm } = useFeedback();

  useEffect(() => {
    let live = true;
    void (async () => {
      const client = homeClient();
      const { data } = await client.auth.getSession();
      if (data.session) {
        const goOn = await confirm({
          title: 'Einladung öffnen',
          message: `Du bist an diesem Gerät als ${data.session.user.email ?? 'jemand anderes'} angemeldet. Um die Einladung zu öffnen, wird diese Anmeldung hier beendet.`,
          confirmLabel: 'Abmelden und fortfahren',
        });
        if (!live) return;
        // Declined: back into the application with the sign-in as it was.
        if (!goOn) return onEnter();
        setStage({ kind: 'ending' });
        await client.auth.signOut({ scope: 'local' });
      }
      const info = await invitationInfo(homeInstallation()!, token);
      if (live) setStage({ kind: 'info', info });
    })();
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per token; the callbacks do not change its meaning
  }, [token]);

  if (stage.kind === 'ending') {
    return <AuthLayout title="Einladung">Die bestehende Anmeldung an diesem Gerät wird beendet …</AuthLayout>;
  }
  if (stage.kind === 'loading') return <AuthLayout title="Einladung">Wird geladen …</AuthLayout>;
  if (stage.kind === 'done') {
    return (
      <AuthLayout title="Zugang steht" lead={`Du kannst dich jetzt mit „${stage.email}“ und deinem Passwort anmelden.`}>
        <Button variant="primary" onClick={onToSignIn}>
          Zur Anmeldung
        </Button>
      </AuthLayout>
    );
  }
  const { info } = stage;
  if (!info.valid) {
    const why = info.accepted
      ? 'Diese Einladung wurde bereits angenommen. Bitte melde dich einfach an.'
      : info.expired
        ? 'Diese Einladung ist abgelaufen. Bitte deinen Admin um eine neue.'
        : 'Dieser Einladungslink ist ungültig. Bitte deinen Admin um eine neue Einladung.';
    return (
      <AuthLayout title="Einladung nicht gültig" lead={why}>
        <Button variant="primary" onClick={onToSignIn}>
          Zur Anmeldung
        </Button>
      </AuthLayout>
    );
  }
  return (
    <AuthLayout
      title="Willkommen"
      lead={
        <>
          Du wurdest zu „<strong className="text-fg">{info.workspace_name}</strong>“ eingeladen.
        </>
      }
    >
      <AcceptForm token={token} info={info} onEnter={onEnter} onDone={(email) => setStage({ kind: 'done', email })} />
    </AuthLayout>
  );
}

function AcceptForm({ token, info, onEnter, onDone }: { token: string; info: InvitationInfo; onEnter: () => void; onDone: (email: string) => void }) {
  const [email, setEmail] = useState(info.email ?? '');
  const [name, setName] = useState('');
  const [passwort, setPasswort] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const check = usePasswordCheck(passwort, [email, name]);
  const gate = useSubmitWhenChecked(check, passwort);

  const accept = async (body: { passwort?: string; name?: string; email?: string }) => {
    setBusy(true);
    setError(null);
    const answer = await acceptInvitation(homeInstallation()!, { token, ...body });
    if ('error' in answer) {
      setBusy(false);
      setError(answer.error);
      return;
    }
    if (answer.hatte_konto || !body.passwort) return onDone(answer.email);
    const { error: signInError } = await homeClient().auth.signInWithPassword({ email: answer.email, password: body.passwort });
    if (signInError) {
      // The account stands but the sign-in with its own new password failed: a fault.
      reportFailure(signInError, 'einladung/fehlgeschlagen', { schritt: 'anmelden', imProgramm: isDesktop() });
      return onDone(answer.email);
    }
    onEnter();
  };

  if (info.hat_konto) {
    return (
      <div className="space-y-4">
        <p className="text-sm text-fg">Melde dich einfach mit deinem bestehenden Passwort an — der Bereich ist dann für dich da.</p>
        {error ? <ErrorBox>{error}</ErrorBox> : null}
        <Button variant="primary" disabled={busy} onClick={() => void accept({})}>
          Bereich freischalten
        </Button>
      </div>
    );
  }

  const submit = (e: FormEvent) => {
    e.preventDefault();
    setError(null);
    gate.submit(
      () => void accept({ passwort, name: name.trim(), ...(info.email ? {} : { email: email.trim() }) }),
      () => setError(kFulfilFirst),
    );
  };

  return (
    <form className="space-y-4" onSubmit={submit}>
      <p className="text-sm text-fg">Leg ein Passwort fest, dann kann es losgehen.</p>
      <div>
        <Label htmlFor="einladung-email">E-Mail</Label>
        {info.email ? (
          <Input id="einladung-email" type="email" value={info.email} readOnly />
        ) : (
          <Input id="einladung-email" type="email" autoComplete="username" required value={email} onChange={(e) => setEmail(e.target.value)} />
        )}
      </div>
      <div>
        <Label htmlFor="einladung-name">Dein Name</Label>
        <Input id="einladung-name" required placeholder="Vor- und Nachname" value={name} onChange={(e) => setName(e.target.value)} />
      </div>
      <PasswordField id="einladung-passwort" label="Passwort festlegen" value={passwort} onChange={setPasswort} check={check} />
      {error ? <ErrorBox>{error}</ErrorBox> : null}
      <Button type="submit" variant="primary" disabled={busy || gate.waiting}>
        Beitreten
      </Button>
    </form>
  );
}
