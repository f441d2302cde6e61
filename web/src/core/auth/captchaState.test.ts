import { describe, expect, it } from 'vitest';
import { captchaField, captchaMessage, captchaReport, captchaStep, kInitialCaptcha, type CaptchaEvent, type CaptchaState } from './captchaState';

function run(events: CaptchaEvent[]): { state: CaptchaState; resets: number } {
  let state = kInitialCaptcha;
  let resets = 0;
  for (const e of events) {
    const step = captchaStep(state, e);
    state = step.state;
    if (step.resetWidget) resets++;
  }
  return { state, resets };
}

describe('captcha state', () => {
  it.each<[string, CaptchaEvent[], Partial<CaptchaState>, number, string | undefined]>([
    ['a token', [{ type: 'token', token: 't1' }], { token: 't1', problem: null }, 0, 't1'],
    ['an expired token is cleared and the widget reset', [{ type: 'token', token: 't1' }, { type: 'expired' }], { token: null }, 1, undefined],
    ['the first 300… error retries silently', [{ type: 'error', code: '300010' }], { problem: null, silentRetryUsed: true }, 1, undefined],
    [
      'the second 300… error is a problem',
      [{ type: 'error', code: '300010' }, { type: 'error', code: '300020.x' }],
      { problem: 'Die Bot-Prüfung ist im Browser abgebrochen — meist vorübergehend. Der zweite Versuch läuft von selbst.', code: '300020.x' },
      1,
      'problem:300020.x',
    ],
    ['another error is a problem at once', [{ type: 'error', code: '110200' }], { code: '110200' }, 0, 'problem:110200'],
    ['no answer in time', [{ type: 'timeout' }], { problem: 'Die Bot-Prüfung antwortet nicht.' }, 0, 'problem:ohne-code'],
    ['a late time-out after a token changes nothing', [{ type: 'token', token: 't' }, { type: 'timeout' }], { token: 't', problem: null }, 0, 't'],
    ['no script', [{ type: 'scriptFailed' }], { problem: 'Die Bot-Prüfung ist nicht erreichbar.' }, 0, 'problem:ohne-code'],
    ['a token after a problem clears it', [{ type: 'timeout' }, { type: 'token', token: 't2' }], { token: 't2', problem: null }, 0, 't2'],
    [
      'reset clears everything, the silent retry included',
      [{ type: 'error', code: '300010' }, { type: 'error', code: '110100' }, { type: 'reset' }, { type: 'error', code: '300010' }],
      { problem: null, code: null, silentRetryUsed: true },
      3,
      undefined,
    ],
  ])('%s', (_, events, expected, resets, field) => {
    const r = run(events);
    expect(r.state).toMatchObject(expected);
    expect(r.resets).toBe(resets);
    expect(captchaField(true, r.state)).toBe(field);
  });

  it('sends no field without a captcha', () => expect(captchaField(false, kInitialCaptcha)).toBeUndefined());
});

describe('captcha messages', () => {
  it.each([
    ['110200', 'Diese Adresse ist beim Bot-Schutz nicht hinterlegt. Sie muss bei Cloudflare → Turnstile in der Domainliste des Widgets stehen.'],
    ['110620.3', 'Die Uhr dieses Rechners weicht zu stark ab — die Bot-Prüfung gilt dadurch als abgelaufen. Datum und Uhrzeit prüfen.'],
    ['600123', 'Die Bot-Prüfung hat den Browser als auffällig eingestuft.'],
    ['110999', 'Der Bot-Schutz ist für diese Adresse nicht richtig eingerichtet.'],
    ['400020', 'Die Bot-Prüfung meldet Fehler 400020.'],
  ])('%s', (code, text) => expect(captchaMessage(code)).toBe(text));

  it.each([
    [null, null],
    ['300030', null],
    ['600010.2', null],
    ['110510', { ursache: 'browser' }],
    ['110600', { ursache: 'browser' }],
    ['110200', { ursache: 'betreiber' }],
    ['300010', { ursache: 'browser' }],
  ])('report for %s', (code, expected) => expect(captchaReport(code)).toEqual(expected));
});
