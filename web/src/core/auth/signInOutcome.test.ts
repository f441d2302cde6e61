import { describe, expect, it } from 'vitest';
import { decideAnswer, translatePasswordMessage, waitText } from './signInOutcome';

describe('waitText', () => {
  it.each([
    [0.2, '1 Sekunden'],
    [30, '30 Sekunden'],
    [60, '60 Sekunden'],
    [61, '2 Minuten'],
    [90, '2 Minuten'],
    [120, '2 Minuten'],
    [121, '3 Minuten'],
  ])('%d s reads %j', (s, text) => expect(waitText(s)).toBe(text));
});

describe('decideAnswer', () => {
  const tokens = { sitzung: { access_token: 'a', refresh_token: 'r' } };
  it.each([
    ['404 signs in directly', 404, {}, { kind: 'direct' }],
    ['501 signs in directly', 501, null, { kind: 'direct' }],
    ['200 with both tokens', 200, tokens, { kind: 'tokens', access_token: 'a', refresh_token: 'r' }],
  ])('%s', (_, status, body, expected) => expect(decideAnswer({ status, body })).toEqual(expected));

  it.each([
    ['429 without a wait waits a minute', 429, {}, 'gesperrt', 'Zu viele Fehlversuche. Bitte in 60 Sekunden erneut versuchen.'],
    ['"gesperrt" with 61 s', 400, { error: 'gesperrt', wartesekunden: 61 }, 'gesperrt', 'Zu viele Fehlversuche. Bitte in 2 Minuten erneut versuchen.'],
    ['a wait beats an error text', 500, { error: 'x', wartesekunden: 30 }, 'gesperrt', 'Zu viele Fehlversuche. Bitte in 30 Sekunden erneut versuchen.'],
    ['"ungueltig"', 400, { error: 'ungueltig' }, 'ungueltig', 'E-Mail oder Passwort stimmt nicht.'],
    ['200 with one token only', 200, { sitzung: { access_token: 'a' } }, 'ungueltig', 'E-Mail oder Passwort stimmt nicht.'],
    ['an unreadable 502', 502, null, 'ungueltig', 'E-Mail oder Passwort stimmt nicht.'],
    ['another error text', 500, { error: 'Datenbank weg' }, 'fehler', 'Datenbank weg'],
    ['a known auth message', 400, { error: 'Email not confirmed' }, 'fehler', 'Bitte bestätige zuerst die E-Mail, die ich dir geschickt habe.'],
  ])('%s', (_, status, body, grund, text) => {
    const d = decideAnswer({ status, body });
    expect(d.kind).toBe('result');
    expect(d.kind === 'result' && d.result).toMatchObject({ ok: false, grund, text });
  });

  it('names status and error as the cause of a failure', () => {
    const d = decideAnswer({ status: 500, body: { error: 'Datenbank weg' } });
    expect(d.kind === 'result' && !d.result.ok && d.result.ursache).toBe('HTTP 500 — Datenbank weg');
  });
});

describe('translatePasswordMessage', () => {
  it.each([
    ['New password should be different from the old password.', 'Das neue Passwort muss sich vom alten unterscheiden.'],
    ['Auth session missing!', 'Der Link ist nicht mehr gültig. Bitte fordere „Passwort vergessen?“ erneut an.'],
    ['Password should be at least 12 characters.', 'Das Passwort muss mindestens 12 Zeichen lang sein.'],
    ['Password is known to be weak and easy to guess (pwned)', 'Dieses Passwort steht in einem bekannten Datenleck. Bitte ein anderes wählen.'],
    ['Password should contain at least one character of each', 'Das Passwort braucht Klein- und Großbuchstaben sowie mindestens eine Ziffer.'],
    ['invalid flow state, no valid flow state found', expect.stringMatching(/^Dieser Link lässt sich hier nicht einlösen\./)],
    ['Etwas anderes', 'Etwas anderes'],
  ])('%j', (message, expected) => expect(translatePasswordMessage(message)).toEqual(expected));
});
