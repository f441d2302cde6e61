// Signing out: the page forgets the person (preferences, navigation state, cached
// queries) and the home installation ends the sign-in on every device.
import type { QueryClient } from '@tanstack/react-query';
import { homeClient } from '../backend/clientRegistry';
import { clearPagePreferences } from '../preferences';

export async function signOut(queryClient: QueryClient, userId: string | null): Promise<void> {
  clearPagePreferences();
  try {
    if (userId) localStorage.removeItem(`nav:v1:${userId}`);
  } catch {
    // storage refused: nothing of ours is left there either
  }
  queryClient.clear();
  await homeClient().auth.signOut({ scope: 'global' });
}
