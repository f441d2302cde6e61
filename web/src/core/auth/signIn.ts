// Password sign-in through the `anmelden` server function (it rate-limits and checks
// the captcha); when the function is not deployed, directly with the client library.
import type { SupabaseClient } from '@supabase/supabase-js';
import type { Installation } from '../backend/clientRegistry';
import { decideAnswer, invalidResult, translateSignInMessage, type SignInResult } from './signInOutcome';

export async function signIn(
  client: SupabaseClient,
  inst: Installation,
  email: string,
  passwort: string,
  turnstile?: string,
  fetcher: typeof fetch = fetch,
): Promise<SignInResult> {
  const path = '/functions/v1/anmelden';
  let status: number;
  let body: unknown = null;
  try {
    const res = await fetcher(inst.url + path, {
      method: 'POST',
      headers: { apikey: inst.anonKey, 'content-type': 'application/json' },
      body: JSON.stringify({ email, passwort, ...(turnstile !== undefined ? { turnstile } : {}) }),
    });
    status = res.status;
    body = await res.json().catch(() => null);
  } catch (e) {
    return {
      ok: false,
      grund: 'fehler',
      text: 'Keine Verbindung. Bitte später erneut versuchen.',
      ursache: `${new URL(inst.url).host}${path}: ${e instanceof Error ? e.message : String(e)}`,
    };
  }
  const decision = decideAnswer({ status, body });
  if (decision.kind === 'result') return decision.result;
  if (decision.kind === 'direct') {
    const { error } = await client.auth.signInWithPassword({ email, password: passwort });
    return error ? invalidResult() : { ok: true };
  }
  const { error } = await client.auth.setSession({ access_token: decision.access_token, refresh_token: decision.refresh_token });
  if (error) return { ok: false, grund: 'fehler', text: translateSignInMessage(error.message), ursache: error.message };
  return { ok: true };
}
