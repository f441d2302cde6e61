import { expect, it } from 'vitest';
import { functionFailureText, type FunctionFailure } from './serverFunction';

const fallback = 'Mail konnte nicht gesendet werden.';
const f = (status: number | null, body: string | null, transportMessage: string | null = null): FunctionFailure => ({
  status,
  body,
  transportMessage,
});

it.each<[string, FunctionFailure, string]>([
  ['the answer’s error wins over everything', f(500, '{"error":"Postfach voll","message":"x"}'), 'Postfach voll'],
  ['message when there is no error', f(400, '{"message":"Adresse fehlt"}'), 'Adresse fehlt'],
  ['an error object’s message', f(400, '{"error":{"message":"Konto gesperrt"}}'), 'Konto gesperrt'],
  ['plain body text', f(502, 'upstream timed out'), 'upstream timed out'],
  ['plain body cut to 300 characters', f(400, 'x'.repeat(400)), 'x'.repeat(300)],
  ['HTML body is skipped, status decides', f(502, '<html><body>Bad Gateway</body></html>'), `${fallback} (Server 502)`],
  ['JSON without a message is skipped', f(403, '{"ok":false}'), 'Keine Berechtigung für diese Aktion.'],
  ['401', f(401, ''), 'Keine Berechtigung für diese Aktion.'],
  ['429', f(429, null), 'Zu viele Anfragen — bitte einen Moment warten.'],
  ['500 and above: fallback with status', f(503, ''), `${fallback} (Server 503)`],
  ['400 without body: transport message when it says something', f(400, '', 'Zeitüberschreitung nach 30 s'), 'Zeitüberschreitung nach 30 s'],
  ['generic transport message gives the fallback', f(404, '', 'Edge Function returned a non-2xx status code'), fallback],
  ['no answer, generic fetch failure', f(null, null, 'Failed to fetch'), fallback],
  ['no answer, nothing at all', f(null, null, null), fallback],
])('%s', (_, failure, text) => {
  expect(functionFailureText(failure, fallback)).toBe(text);
});
