// Above the frame while signed in: the mandatory set-up, the lock screen whenever the
// vault is closed for this page (closed in the backend, or open there while this page
// holds no key: after a reload), and, while open, closing by itself and the reaction
// to refused data. Without vault support in the backend it shows nothing.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect, useState } from 'react';
import { signOut } from '@/core/auth/signOut';
import { isMissingSchema } from '@/shared/backendError';
import { LockScreen } from './LockScreen';
import { SetupOverlay } from './SetupOverlay';
import { isTouchTablet, useAutoClose } from './useAutoClose';
import { useRefusedData } from './useRefusedData';
import { dropKey } from './keyStore';
import { kVaultStateKey, useHeldKey, usePolicy, useVaultState } from './useVaultState';

export default function VaultGate() {
  const queryClient = useQueryClient();
  const state = useVaultState();
  const key = useHeldKey();
  const [codes, setCodes] = useState<string[] | null>(null);
  const s = state.data;
  const open = !!s && s.hat_tresor && s.offen && key !== null;
  const policy = usePolicy(open);
  // Until the policy is read the defaults apply (900 s, on pause).
  useAutoClose(open, {
    idleSeconds: policy.data?.tresor_leerlauf_s ?? 900,
    onPause: policy.data?.tresor_bei_pause ?? true,
    touchTablet: isTouchTablet(),
  });
  useRefusedData(!!s?.hat_tresor);
  // Closed by the server (four hours, idle, elsewhere): the page lets go of its key too.
  const closedOnServer = !!s && s.hat_tresor && !s.offen;
  useEffect(() => {
    if (closedOnServer) dropKey();
  }, [closedOnServer]);

  const leave = () => void signOut(queryClient, null);
  if (!s || (state.isError && isMissingSchema(state.error))) return null;
  if (codes || (s.pflicht && !s.hat_tresor))
    return (
      <SetupOverlay
        codes={codes}
        onCodes={(c) => {
          setCodes(c);
          void queryClient.invalidateQueries({ queryKey: kVaultStateKey });
        }}
        onDone={() => {
          setCodes(null);
          void queryClient.invalidateQueries();
        }}
        onSignOut={leave}
      />
    );
  if (s.hat_tresor && key === null) return <LockScreen state={s} reloaded={s.offen} onSignOut={leave} />;
  if (s.hat_tresor && !s.offen) return <LockScreen state={s} reloaded={false} onSignOut={leave} />;
  return null;
}
