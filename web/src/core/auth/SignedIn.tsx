// A signed-in person: the checks after sign-in, then the application frame with the
// person's preferences and appearance loaded and, once per tab, the question for a
// missing name.
import { Suspense, useEffect } from 'react';
import { PrefStoreContext } from '../../shared/prefs/usePref';
import { homeClient } from '../backend/clientRegistry';
import { adoptServerAppearance } from '../frame/appearanceStore';
import { Frame } from '../frame/Frame';
import { useViewComponents } from '../frame/viewComponents';
import { pagePreferences } from '../preferences';
import { AfterSignIn } from './AfterSignIn';
import { useNamePrompt } from './useNamePrompt';
import { useProfile } from './useProfile';

async function saveTheme(theme: unknown): Promise<void> {
  const { error } = await homeClient().rpc('set_theme', { p_theme: theme });
  if (error) throw error;
}

export default function SignedIn({ userId, email }: { userId: string; email: string; serverVersion: string | null }) {
  const profile = useProfile(userId);
  const prefs = pagePreferences(homeClient);

  useEffect(() => {
    if (profile.isSuccess) prefs.load(userId, profile.data?.ui_prefs ?? {});
  }, [prefs, userId, profile.isSuccess, profile.data?.ui_prefs]);
  const loaded = profile.isSuccess;
  const theme = profile.data?.theme;
  useEffect(() => {
    if (loaded) adoptServerAppearance(userId, theme, saveTheme);
    // The server's appearance is adopted once per sign-in; later changes come from here.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [loaded, userId]);
  useNamePrompt(userId, profile.isSuccess ? profile.data : undefined);
  const Overlay = useViewComponents().overlay;

  return (
    <PrefStoreContext.Provider value={prefs}>
      <AfterSignIn userId={userId} frame={(areas) => <Frame userId={userId} email={email} areas={areas} />} />
      {Overlay ? (
        <Suspense fallback={null}>
          <Overlay />
        </Suspense>
      ) : null}
    </PrefStoreContext.Provider>
  );
}
