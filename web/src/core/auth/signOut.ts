// Signing out: the page forgets the person (preferences, navigation state, cached
// queries) and the home installation ends the sign-in on every device.
import type { QueryClient } from '@tanstack/react-query';
import { kPrefsStorageKey } from '../../shared/prefs/prefStore';
import { homeClient } from '../backend/clientRegistry';

export async function signOut(queryClient: QueryClient, userId: string | null): Promise<void> {
  try {
    localStorage.removeItem(kPrefsStorageKey);
    if (userId) localStorage.removeItem(`nav:v1:${userId}`);
  } catch {
    // storage refused: nothing of ours is left there either
  }
  queryClient.clear();
  await homeClient().auth.signOut({ scope: 'global' });
}
