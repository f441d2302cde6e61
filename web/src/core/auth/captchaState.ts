// The captcha beside the sign-in form as a state machine: a token, or a problem that
// lets the form submit anyway (the server decides), with one silent retry for the
// browser-side aborts of the 300… family. Pure; Captcha.tsx drives the widget.

export interface CaptchaState {
  token: string | null;
  problem: string | null;
  /** The widget's error code behind the problem; null for time-out and missing script. */
  code: string | null;
  silentRetryUsed: boolean;
}

export type CaptchaEvent =
  | { type: 'token'; token: string }
  | { type: 'expired' }
  | { type: 'error'; code: string }
  | { type: 'timeout' }
  | { type: 'scriptFailed' }
  | { type: 'reset' };

export const kCaptchaTimeoutMs = 20_000;
export const kInitialCaptcha: CaptchaState = { token: null, problem: null, code: null, silentRetryUsed: false };

const kMessages: Record<string, string> = {
  '110200': 'Diese Adresse ist beim Bot-Schutz nicht hinterlegt. Sie muss bei Cloudflare → Turnstile in der Domainliste des Widgets stehen.',
  '110100': 'Der hinterlegte Schlüssel des Bot-Schutzes stimmt nicht.',
  '110110': 'Der Schlüssel des Bot-Schutzes ist ungültig.',
  '300030': 'Die Bot-Prüfung wurde vom Browser abgebrochen — oft ein Werbe- oder Skriptblocker.',
  '600010': 'Die Bot-Prüfung hat den Browser als auffällig eingestuft.',
  '300010':
    'Die Bot-Prüfung ist im Browser abgebrochen. Das ist meist vorübergehend (Netz, Erweiterung, Tab im Hintergrund) — der zweite Versuch läuft von selbst.',
  '110500': 'Dieser Browser wird vom Bot-Schutz nicht unterstützt.',
  '110510': 'Der Browser macht widersprüchliche Angaben über sich selbst.',
  '110600': 'Die Bot-Prüfung hat zu lange gedauert und wird neu gestartet.',
  '110620': 'Die Uhr dieses Rechners weicht zu stark ab — die Bot-Prüfung gilt dadurch als abgelaufen. Datum und Uhrzeit prüfen.',
};

const head = (code: string) => code.split('.')[0] ?? code;

export function captchaMessage(code: string): string {
  const h = head(code);
  if (kMessages[h]) return kMessages[h];
  if (h.startsWith('300')) return 'Die Bot-Prüfung ist im Browser abgebrochen — meist vorübergehend. Der zweite Versuch läuft von selbst.';
  if (h.startsWith('600')) return 'Die Bot-Prüfung hat den Browser als auffällig eingestuft.';
  if (h.startsWith('110')) return 'Der Bot-Schutz ist für diese Adresse nicht richtig eingerichtet.';
  return `Die Bot-Prüfung meldet Fehler ${code}.`;
}

/** The next state and whether the widget must be reset. */
export function captchaStep(state: CaptchaState, event: CaptchaEvent): { state: CaptchaState; resetWidget: boolean } {
  switch (event.type) {
    case 'token':
      return { state: { ...state, token: event.token, problem: null, code: null }, resetWidget: false };
    case 'expired':
      return { state: { ...state, token: null }, resetWidget: true };
    case 'error':
      if (head(event.code).startsWith('300') && !state.silentRetryUsed) {
        return { state: { ...state, silentRetryUsed: true }, resetWidget: true };
      }
      return { state: { ...state, token: null, problem: captchaMessage(event.code), code: event.code }, resetWidget: false };
    case 'timeout':
      if (state.token || state.problem) return { state, resetWidget: false };
      return { state: { ...state, problem: 'Die Bot-Prüfung antwortet nicht.', code: null }, resetWidget: false };
    case 'scriptFailed':
      return { state: { ...state, token: null, problem: 'Die Bot-Prüfung ist nicht erreichbar.', code: null }, resetWidget: false };
    case 'reset':
      return { state: kInitialCaptcha, resetWidget: true };
  }
}

/** The `turnstile` field of the sign-in request; undefined when there is no captcha. */
export function captchaField(enabled: boolean, state: CaptchaState): string | undefined {
  if (!enabled) return undefined;
  if (state.problem) return `problem:${state.code ?? 'ohne-code'}`;
  return state.token ?? undefined;
}

/** Whether the first problem of a page goes to the error book, and with which cause. */
export function captchaReport(code: string | null): { ursache: 'browser' | 'betreiber' } | null {
  const h = code === null ? 'ohne-code' : head(code);
  if (h === 'ohne-code' || h === '300030' || h === '600010') return null;
  if (h.startsWith('1105') || h.startsWith('1106')) return { ursache: 'browser' };
  if (h.startsWith('110')) return { ursache: 'betreiber' };
  return { ursache: 'browser' };
}
