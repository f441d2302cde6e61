// The signed-in person's profile row: the name shown in the application and the
// personal preferences.
import { useQuery } from '@tanstack/react-query';
import { dataOrThrow } from '../../shared/backendError';
import { homeClient } from '../backend/clientRegistry';

export interface ProfileRow {
  id: string;
  email: string | null;
  full_name: string | null;
  ui_prefs: Record<string, unknown> | null;
  theme?: unknown;
}

export const profileKey = (userId: string) => ['profiles', userId] as const;

export function useProfile(userId: string) {
  return useQuery({
    queryKey: profileKey(userId),
    queryFn: async () =>
      dataOrThrow(await homeClient().from('profiles').select('id, email, full_name, ui_prefs, theme').eq('id', userId).maybeSingle()) as ProfileRow | null,
  });
}

/** Writes the name; an empty one is stored as null (the e-mail address is shown instead). */
export async function saveFullName(userId: string, name: string): Promise<void> {
  const value = name.trim() || null;
  dataOrThrow(await homeClient().from('profiles').update({ full_name: value }).eq('id', userId));
}
