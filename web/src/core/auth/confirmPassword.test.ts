import { expect, it } from 'vitest';
import { sessionIdOf } from './confirmPassword';

const b64url = (o: unknown) => btoa(JSON.stringify(o)).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');

it.each([
  ['the claim, unpadded base64url', `h.${b64url({ sub: 'u', session_id: 's-1?>>' })}.s`, 's-1?>>'],
  ['no claim', `h.${b64url({ sub: 'u' })}.s`, null],
  ['no payload', 'kaputt', null],
  ['a payload that is no JSON', 'h.e30x.s', null],
])('%s', (_, token, expected) => expect(sessionIdOf(token)).toBe(expected));
