// A signed-in person: the checks after sign-in, then the application frame with the
// person's preferences loaded and, once per tab, the question for a missing name.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { PrefStoreContext } from '../../shared/prefs/usePref';
import { Button } from '../../shared/ui/Button';
import { homeClient } from '../backend/clientRegistry';
import { pagePreferences } from '../preferences';
import { StartPage } from '../StartPage';
import { AfterSignIn } from './AfterSignIn';
import PersonSettings from './settings/PersonSettings';
import { signOut } from './signOut';
import { useNamePrompt } from './useNamePrompt';
import { useProfile } from './useProfile';

export default function SignedIn({ userId, email, serverVersion }: { userId: string; email: string; serverVersion: string | null }) {
  const queryClient = useQueryClient();
  const profile = useProfile(userId);
  const prefs = pagePreferences(homeClient);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const name = profile.data?.full_name?.trim() ?? '';

  useEffect(() => {
    if (profile.isSuccess) prefs.load(userId, profile.data?.ui_prefs ?? {});
  }, [prefs, userId, profile.isSuccess, profile.data?.ui_prefs]);
  useNamePrompt(userId, profile.isSuccess ? profile.data : undefined);

  return (
    <PrefStoreContext.Provider value={prefs}>
      <AfterSignIn
        userId={userId}
        frame={(areas) => (
          <StartPage
            serverVersion={serverVersion}
            signedIn={{ email, name, areas: areas.map((a) => a.name), onSignOut: () => void signOut(queryClient, userId) }}
          >
            <div>
              <Button variant="secondary" onClick={() => setSettingsOpen((o) => !o)}>
                Einstellungen
              </Button>
            </div>
            {settingsOpen ? <PersonSettings userId={userId} email={email} name={name} /> : null}
          </StartPage>
        )}
      />
    </PrefStoreContext.Provider>
  );
}
