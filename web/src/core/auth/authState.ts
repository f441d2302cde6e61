// The home installation's sign-in state for the page: ready once the stored sign-in
// has been read, the current session, and whether a reset link just signed the
// person in (PASSWORD_RECOVERY). Subscribed right after the client is made, so the
// recovery event of the client's own start-up is not missed.
import type { Session, SupabaseClient } from '@supabase/supabase-js';
import { useSyncExternalStore } from 'react';

export interface AuthSnapshot {
  ready: boolean;
  session: Session | null;
  recovery: boolean;
}

let state: AuthSnapshot = { ready: false, session: null, recovery: false };
const listeners = new Set<() => void>();

function set(next: Partial<AuthSnapshot>): void {
  state = { ...state, ...next };
  for (const l of listeners) l();
}

export function watchAuth(client: SupabaseClient): void {
  client.auth.onAuthStateChange((event, session) => {
    if (event === 'PASSWORD_RECOVERY') set({ session, recovery: true });
    else if (event === 'INITIAL_SESSION') set({ session, ready: true });
    else if (event === 'SIGNED_OUT') set({ session: null, recovery: false });
    else set({ session });
  });
}

/** Is somebody signed in on this page (a reset link's sign-in included)? */
export function isSignedIn(): boolean {
  return state.session !== null;
}

/** The new password is set: the person continues into the application. */
export function endRecovery(): void {
  set({ recovery: false });
}

export function useAuth(): AuthSnapshot {
  return useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    () => state,
  );
}
