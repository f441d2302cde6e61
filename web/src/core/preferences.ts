// The personal preference store of the signed-in person: loaded from `profiles.ui_prefs`
// at sign-in, sent with `set_ui_pref`, cleared at sign-out. The sign-in flow owns its
// life; views read it through usePref.
import type { SupabaseClient } from '@supabase/supabase-js';
import { flushOnLeave, PrefStore } from '../shared/prefs/prefStore';

export function createPreferenceStore(client: () => SupabaseClient): { store: PrefStore; stop: () => void } {
  const store = new PrefStore({
    send: async (patch) => {
      const { error } = await client().rpc('set_ui_pref', { p_patch: patch });
      if (error) throw error;
    },
  });
  const stop = flushOnLeave(store);
  return { store, stop };
}

let page: PrefStore | null = null;

/** The page's one preference store, for the signed-in person (see above). */
export function pagePreferences(client: () => SupabaseClient): PrefStore {
  page ??= createPreferenceStore(client).store;
  return page;
}

/** At sign-out: forgets the person's preferences, when a store was ever made. */
export function clearPagePreferences(): void {
  page?.clear();
}
