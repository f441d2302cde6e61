// Confirms the current password without touching this page's sign-in: a separate
// client that keeps and refreshes nothing signs in, the sign-in it made is ended on
// the server at once (`sitzung_beenden`), then that client forgets it.
import { createClient } from '@supabase/supabase-js';
import type { Installation } from '../backend/clientRegistry';

/** The `session_id` claim of an access token (base64url JSON payload), or null. */
export function sessionIdOf(accessToken: string): string | null {
  try {
    const part = accessToken.split('.')[1] ?? '';
    const base64 = part.replace(/-/g, '+').replace(/_/g, '/').padEnd(Math.ceil(part.length / 4) * 4, '=');
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const claims = JSON.parse(new TextDecoder().decode(bytes)) as { session_id?: unknown };
    return typeof claims.session_id === 'string' ? claims.session_id : null;
  } catch {
    return null;
  }
}

/** Whether the password is the account's; a failed sign-in counts as wrong. */
export async function confirmPassword(inst: Installation, email: string, password: string): Promise<boolean> {
  const probe = createClient(inst.url, inst.anonKey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false, storageKey: 'vk-passwortpruefung' },
  });
  const { data, error } = await probe.auth.signInWithPassword({ email, password });
  if (error || !data.session) return false;
  const sessionId = sessionIdOf(data.session.access_token);
  if (sessionId) await probe.rpc('sitzung_beenden', { p_session_id: sessionId }).then(undefined, () => undefined);
  await probe.auth.signOut({ scope: 'local' }).catch(() => undefined);
  return true;
}
