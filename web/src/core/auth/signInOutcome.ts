// What an answer of the `anmelden` server function means for the person, and how long
// a locked account waits. Pure; signIn.ts does the calls.

export type SignInReason = 'ungueltig' | 'gesperrt' | 'fehler';

export type SignInResult =
  | { ok: true }
  | { ok: false; grund: SignInReason; wartesekunden?: number; text: string; ursache?: string };

export interface AnmeldenAnswer {
  status: number;
  body: unknown;
}

export type AnswerDecision =
  | { kind: 'direct' } // function not deployed: sign in with the client library
  | { kind: 'tokens'; access_token: string; refresh_token: string }
  | { kind: 'result'; result: SignInResult };

export const kWrongCredentials = 'E-Mail oder Passwort stimmt nicht.';

/** "⟨n⟩ Sekunden" up to a minute, above that whole minutes rounded up. */
export function waitText(seconds: number): string {
  if (seconds <= 60) return `${Math.max(1, Math.ceil(seconds))} Sekunden`;
  const minutes = Math.ceil(seconds / 60);
  return `${minutes} ${minutes === 1 ? 'Minute' : 'Minuten'}`;
}

export function lockedResult(seconds: number): SignInResult {
  return { ok: false, grund: 'gesperrt', wartesekunden: seconds, text: `Zu viele Fehlversuche. Bitte in ${waitText(seconds)} erneut versuchen.` };
}

export const invalidResult = (): SignInResult => ({ ok: false, grund: 'ungueltig', text: kWrongCredentials });

export function decideAnswer({ status, body }: AnmeldenAnswer): AnswerDecision {
  if (status === 404 || status === 501) return { kind: 'direct' };
  const o = (body && typeof body === 'object' ? body : {}) as {
    error?: unknown;
    wartesekunden?: unknown;
    sitzung?: { access_token?: unknown; refresh_token?: unknown };
  };
  const wait = typeof o.wartesekunden === 'number' && Number.isFinite(o.wartesekunden) ? o.wartesekunden : null;
  const error = typeof o.error === 'string' ? o.error : null;
  if (status === 429 || error === 'gesperrt') return { kind: 'result', result: lockedResult(wait ?? 60) };
  const access = o.sitzung?.access_token;
  const refresh = o.sitzung?.refresh_token;
  const ok2xx = status >= 200 && status < 300;
  if (!ok2xx || typeof access !== 'string' || !access || typeof refresh !== 'string' || !refresh) {
    if (wait !== null && wait > 0) return { kind: 'result', result: lockedResult(wait) };
    if (error && error !== 'ungueltig') {
      return { kind: 'result', result: { ok: false, grund: 'fehler', text: translateSignInMessage(error), ursache: `HTTP ${status} — ${error}` } };
    }
    return { kind: 'result', result: invalidResult() };
  }
  return { kind: 'tokens', access_token: access, refresh_token: refresh };
}

const kSignInMessages: Record<string, string> = {
  'Invalid login credentials': kWrongCredentials,
  'Email not confirmed': 'Bitte bestätige zuerst die E-Mail, die ich dir geschickt habe.',
  'Signups not allowed for this instance': 'Ein Konto entsteht nur auf Einladung. Bitte deinen Admin um eine Einladung.',
};

/** The auth service's sign-in messages in German; unknown ones unchanged. */
export function translateSignInMessage(message: string): string {
  return kSignInMessages[message] ?? message;
}

/** The auth service's messages when setting a new password, in German. */
export function translatePasswordMessage(message: string): string {
  if (message === 'New password should be different from the old password.') return 'Das neue Passwort muss sich vom alten unterscheiden.';
  if (message === 'Auth session missing!') return 'Der Link ist nicht mehr gültig. Bitte fordere „Passwort vergessen?“ erneut an.';
  const atLeast = /password should be at least\D*(\d+)/i.exec(message);
  if (atLeast) return `Das Passwort muss mindestens ${atLeast[1]} Zeichen lang sein.`;
  if (/pwned|data breach|compromised/i.test(message)) return 'Dieses Passwort steht in einem bekannten Datenleck. Bitte ein anderes wählen.';
  if (/password/i.test(message) && /character|requirement/i.test(message)) {
    return 'Das Passwort braucht Klein- und Großbuchstaben sowie mindestens eine Ziffer.';
  }
  if (/code verifier|invalid request|flow state/i.test(message)) {
    return 'Dieser Link lässt sich hier nicht einlösen. Bitte öffne ihn in demselben Browser (und auf demselben Gerät), in dem du „Passwort vergessen?“ angeklickt hast — oder fordere den Link dort neu an.';
  }
  return message;
}
