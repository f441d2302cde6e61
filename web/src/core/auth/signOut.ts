// Signing out: the page forgets the person (appearance, preferences, navigation state,
// cached queries) and the home installation ends the sign-in on every device. The next
// person at this browser starts from the default appearance, and a change of the
// previous one still waiting to be saved is dropped, not sent.
import type { QueryClient } from '@tanstack/react-query';
import { homeClient } from '../backend/clientRegistry';
import { resetAppearance } from '../frame/appearanceStore';
import { clearPagePreferences } from '../preferences';

export async function signOut(queryClient: QueryClient, userId: string | null): Promise<void> {
  resetAppearance();
  clearPagePreferences();
  try {
    if (userId) localStorage.removeItem(`nav:v1:${userId}`);
  } catch {
    // storage refused: nothing of ours is left there either
  }
  queryClient.clear();
  await homeClient().auth.signOut({ scope: 'global' });
}
