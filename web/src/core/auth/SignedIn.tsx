// A signed-in person: the checks after sign-in, then the application frame.
import { useQueryClient } from '@tanstack/react-query';
import { StartPage } from '../StartPage';
import { AfterSignIn } from './AfterSignIn';
import { signOut } from './signOut';

export default function SignedIn({ userId, email, serverVersion }: { userId: string; email: string; serverVersion: string | null }) {
  const queryClient = useQueryClient();
  return (
    <AfterSignIn
      userId={userId}
      frame={(areas) => (
        <StartPage
          serverVersion={serverVersion}
          signedIn={{ email, areas: areas.map((a) => a.name), onSignOut: () => void signOut(queryClient, userId) }}
        />
      )}
    />
  );
}
