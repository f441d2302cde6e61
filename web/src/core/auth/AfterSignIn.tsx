// Right after sign-in: the person's areas. None yet means either a locked account, an
// account still waiting for an area, or the owner's first company to create.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import type { ReactNode } from 'react';
import { dataOrThrow, errorMessage } from '@/shared/backendError';
import { Button } from '@/shared/ui/Button';
import { homeClient } from '../backend/clientRegistry';
import type { AreaRow } from '../company/rows';
import { AuthLayout, ErrorBox } from './AuthLayout';
import { FirstCompany } from './FirstCompany';
import { signOut } from './signOut';
import { Spinner } from './Spinner';

export function useAreaList() {
  return useQuery({
    queryKey: ['workspaces'],
    queryFn: async () => dataOrThrow(await homeClient().from('workspaces').select('*').order('created_at')) as AreaRow[],
  });
}

// Only the boolean true is a yes; a failed call is a failure of the check, not a no.
function useYesNo(procedure: string, staleTime: number, enabled: boolean) {
  return useQuery({
    queryKey: [procedure],
    enabled,
    staleTime,
    queryFn: async () => dataOrThrow(await homeClient().rpc(procedure)) === true,
  });
}

const reload = () => window.location.reload();

export function AfterSignIn({ userId, frame }: { userId: string; frame: (areas: AreaRow[]) => ReactNode }) {
  const queryClient = useQueryClient();
  const areas = useAreaList();
  const none = areas.isSuccess && areas.data.length === 0;
  const locked = useYesNo('konto_gesperrt', 60_000, none);
  const mayCreate = useYesNo('darf_unternehmen_anlegen', 300_000, none && locked.data === false);
  const out = (
    <Button variant="secondary" onClick={() => void signOut(queryClient, userId)}>
      Abmelden
    </Button>
  );
  const again = (
    <Button variant="primary" onClick={reload}>
      Neu laden
    </Button>
  );

  if (areas.isError) {
    return (
      <AuthLayout title="Deine Bereiche liessen sich nicht laden.">
        <p className="text-sm text-fg">
          Das heisst nicht, dass es keine gibt — es wurde nur nichts geladen. Meist hilft neu laden; bleibt es dabei, ist die Sitzung abgelaufen.
        </p>
        <div className="mt-3">
          <ErrorBox>{errorMessage(areas.error)}</ErrorBox>
        </div>
        <div className="mt-4 flex gap-2">{again}</div>
      </AuthLayout>
    );
  }
  if (!areas.isSuccess) return <Spinner />;
  if (!none) return <>{frame(areas.data)}</>;

  if (locked.isError || mayCreate.isError) {
    return (
      <AuthLayout title="Dein Zugang liess sich nicht prüfen.">
        <p className="text-sm text-fg">
          Deshalb steht hier kein Anlegeformular: Es würde beim Speichern abgelehnt, ohne dass jemand sagt warum. Meist hilft neu laden — bleibt es dabei, ist die Sitzung abgelaufen.
        </p>
        <div className="mt-4 flex gap-2">
          {again}
          {out}
        </div>
      </AuthLayout>
    );
  }
  if (locked.data === true) {
    return (
      <AuthLayout title="Dieses Konto wurde gesperrt">
        <div className="space-y-2 text-sm text-fg">
          <p>Die Anmeldung hat geklappt — aber für dieses Konto sind gerade alle Bereiche gesperrt. Das ist eine Entscheidung des Betreibers, kein Fehler des Programms.</p>
          <p>Wende dich an denjenigen, der dir den Zugang gegeben hat. Er kann die Sperre in der Betreiber-Konsole wieder aufheben.</p>
        </div>
        <div className="mt-4">{out}</div>
      </AuthLayout>
    );
  }
  if (!mayCreate.isSuccess) return <Spinner />;
  if (!mayCreate.data) {
    return (
      <AuthLayout title="Fast fertig">
        <div className="space-y-2 text-sm text-fg">
          <p>Dein Konto steht. Es gehört nur noch zu keinem Bereich — und ein eigenes Unternehmen darfst du nicht anlegen.</p>
          <p>Das ist so vorgesehen: Wer dich eingeladen hat, muss dich noch einem Bereich hinzufügen. Danach genügt ein Neuladen.</p>
        </div>
        <div className="mt-4 flex gap-2">
          {again}
          {out}
        </div>
      </AuthLayout>
    );
  }
  return <FirstCompany />;
}
