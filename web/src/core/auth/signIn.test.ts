import type { SupabaseClient } from '@supabase/supabase-js';
import { describe, expect, it, vi } from 'vitest';
import { signIn } from './signIn';

const inst = { url: 'https://velkor.example', anonKey: 'k' };

function fakeClient(signInError: string | null, setSessionError: string | null = null) {
  const auth = {
    signInWithPassword: vi.fn(async () => ({ error: signInError ? { message: signInError } : null })),
    setSession: vi.fn(async () => ({ error: setSessionError ? { message: setSessionError } : null })),
  };
  return { client: { auth } as unknown as SupabaseClient, auth };
}

const answering = (status: number, body: unknown) => (async () => new Response(JSON.stringify(body), { status })) as unknown as typeof fetch;

describe('signIn', () => {
  it('sends e-mail, password and captcha field with the public key', async () => {
    const { client, auth } = fakeClient(null);
    const fetcher = vi.fn(answering(200, { sitzung: { access_token: 'a', refresh_token: 'r' } }));
    expect(await signIn(client, inst, 'ines@firma.de', 'pw', 'gut', fetcher)).toEqual({ ok: true });
    expect(fetcher).toHaveBeenCalledWith('https://velkor.example/functions/v1/anmelden', {
      method: 'POST',
      headers: { apikey: 'k', 'content-type': 'application/json' },
      body: JSON.stringify({ email: 'ines@firma.de', passwort: 'pw', turnstile: 'gut' }),
    });
    expect(auth.setSession).toHaveBeenCalledWith({ access_token: 'a', refresh_token: 'r' });
  });

  it.each([
    ['404, right password', 404, null, { ok: true }],
    ['404, wrong password', 404, 'Invalid login credentials', { ok: false, grund: 'ungueltig', text: 'E-Mail oder Passwort stimmt nicht.' }],
    ['501, wrong password', 501, 'Invalid login credentials', { ok: false, grund: 'ungueltig' }],
  ])('a function that is not deployed signs in directly: %s', async (_, status, error, expected) => {
    const { client, auth } = fakeClient(error);
    expect(await signIn(client, inst, 'e@f.de', 'pw', undefined, answering(status, {}))).toMatchObject(expected);
    expect(auth.signInWithPassword).toHaveBeenCalledWith({ email: 'e@f.de', password: 'pw' });
  });

  it('a network failure names host and path in the cause', async () => {
    const { client } = fakeClient(null);
    const fetcher = (() => Promise.reject(new TypeError('Failed to fetch'))) as unknown as typeof fetch;
    expect(await signIn(client, inst, 'e@f.de', 'pw', undefined, fetcher)).toEqual({
      ok: false,
      grund: 'fehler',
      text: 'Keine Verbindung. Bitte später erneut versuchen.',
      ursache: 'velkor.example/functions/v1/anmelden: Failed to fetch',
    });
  });

  it('tokens the client refuses are a failure with its message', async () => {
    const { client } = fakeClient(null, 'Invalid Refresh Token');
    expect(await signIn(client, inst, 'e@f.de', 'pw', undefined, answering(200, { sitzung: { access_token: 'a', refresh_token: 'r' } }))).toMatchObject({
      ok: false,
      grund: 'fehler',
      text: 'Invalid Refresh Token',
    });
  });
});
