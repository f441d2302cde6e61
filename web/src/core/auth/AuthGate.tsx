// Start-up routing once the stored sign-in has been read: a reset link's new password,
// an invitation, the signed-in application, else the sign-in form. Every page is a
// chunk of its own; this file stays in the first load. In the desktop program the close
// button is handled from the first page on: the window reports it only to a listener.
import { lazy, Suspense, useState } from 'react';
import { isDesktop } from '../../shared/desktop';
import { PrefStoreContext } from '../../shared/prefs/usePref';
import { homeClient } from '../backend/clientRegistry';
import { pagePreferences } from '../preferences';
import { Spinner } from './Spinner';
import { endRecovery, useAuth } from './authState';

const SignInPage = lazy(() => import('./SignInPage'));
const InvitationPage = lazy(() => import('./InvitationPage'));
const NewPasswordPage = lazy(() => import('./NewPasswordPage'));
// Only the desktop program needs it, so the browser's first load does without.
const CloseHandling = lazy(() => import('../frame/CloseHandling').then((m) => ({ default: m.CloseHandling })));
const SignedIn = lazy(() => import('./SignedIn'));

/** Drops the query string (invitation token, reset code) from the address. */
function clearQuery(): void {
  window.history.replaceState(window.history.state, '', window.location.pathname + window.location.hash);
}

export function AuthGate({ serverVersion }: { serverVersion: string | null }) {
  const auth = useAuth();
  const [invitation, setInvitation] = useState(() => new URLSearchParams(window.location.search).get('einladung'));
  const leaveInvitation = () => {
    clearQuery();
    setInvitation(null);
  };

  // The signed-in person's choice once it is loaded; before sign-in the dialog asks.
  const closing = isDesktop() ? (
    <PrefStoreContext.Provider value={pagePreferences(homeClient)}>
      <Suspense fallback={null}>
        <CloseHandling />
      </Suspense>
    </PrefStoreContext.Provider>
  ) : null;

  let page;
  if (!auth.ready) {
    page = <Spinner />;
  } else if (auth.recovery && auth.session) {
    page = (
      <NewPasswordPage
        email={auth.session.user.email ?? ''}
        onContinue={() => {
          clearQuery();
          endRecovery();
        }}
      />
    );
  } else if (invitation !== null) {
    page = <InvitationPage token={invitation} onEnter={leaveInvitation} onToSignIn={leaveInvitation} />;
  } else if (auth.session) {
    page = <SignedIn userId={auth.session.user.id} email={auth.session.user.email ?? ''} serverVersion={serverVersion} />;
  } else {
    page = <SignInPage />;
  }
  return (
    <>
      {closing}
      <Suspense fallback={<Spinner />}>{page}</Suspense>
    </>
  );
}
