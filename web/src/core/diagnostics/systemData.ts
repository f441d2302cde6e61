// What the status view reads: measurements, database figures, security findings, the
// newest open entries of both books, and the operator's account console.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { clientForArea } from '@/core/backend/clientRegistry';
import { dataOrThrow, isMissingSchema } from '@/shared/backendError';
import type { BookEntry } from './errorBookData';
import type { Measurement } from './systemState';

export interface DatabaseFigures {
  schema: string;
  groesse_bytes: number;
  verbindungen: number | null;
  verbindungen_max: number | null;
  gemessen: string;
}

export interface SecurityFinding {
  art: string;
  objekt: string;
  hinweis: string;
}

export interface OperatorAccount {
  user_id: string;
  email: string;
  name: string | null;
  inhaber: boolean;
  betreiber: boolean;
  gesperrt: boolean;
  darf_unternehmen: boolean | null;
  notiz: string | null;
  unternehmen: number;
  bereiche: number;
  master_passwort: boolean;
  geraete: number;
  zuletzt_gesehen: string | null;
}

export function useMeasurements(areaId: string) {
  return useQuery({
    queryKey: ['system_lage', areaId, 'zeilen'],
    refetchInterval: 60_000,
    queryFn: async () => dataOrThrow(await clientForArea(areaId).from('system_lage').select('*').order('bereich').order('ordnung')) as Measurement[],
  });
}

export function useDatabaseFigures(areaId: string) {
  return useQuery({
    queryKey: ['system_datenbank', areaId],
    refetchInterval: 60_000,
    queryFn: async () => dataOrThrow(await clientForArea(areaId).rpc('system_datenbank')) as DatabaseFigures,
  });
}

/** Findings, or null when this installation does not know the check yet. */
export function useSecurityFindings(areaId: string) {
  return useQuery({
    queryKey: ['sicherheits_pruefung', areaId],
    refetchInterval: 300_000,
    queryFn: async (): Promise<SecurityFinding[] | null> => {
      try {
        return dataOrThrow(await clientForArea(areaId).rpc('sicherheits_pruefung')) as SecurityFinding[];
      } catch (e) {
        if (isMissingSchema(e)) return null;
        throw e;
      }
    },
  });
}

export function useOpenEntries(areaId: string, table: 'diagnose_fehler_ansicht' | 'diagnose_fremd') {
  return useQuery({
    queryKey: ['diagnose', areaId, table, 'neueste-offene'],
    refetchInterval: 60_000,
    queryFn: async () =>
      dataOrThrow(await clientForArea(areaId).from(table).select('*').eq('status', 'neu').order('zuletzt', { ascending: false }).limit(50)) as BookEntry[],
  });
}

export function useIsOperator(areaId: string) {
  return useQuery({
    queryKey: ['ist_betreiber', areaId],
    staleTime: 300_000,
    queryFn: async () => dataOrThrow(await clientForArea(areaId).rpc('ist_betreiber')) === true,
  });
}

export function useOperatorAccounts(areaId: string, enabled: boolean) {
  return useQuery({
    queryKey: ['betreiber_konten', areaId],
    enabled,
    queryFn: async () => dataOrThrow(await clientForArea(areaId).rpc('betreiber_konten')) as OperatorAccount[],
  });
}

export function useSaveAccount(areaId: string) {
  const queryClient = useQueryClient();
  return async (userId: string, name: string, rights: { darf: boolean | null; gesperrt: boolean; notiz: string }) => {
    const client = clientForArea(areaId);
    dataOrThrow(await client.rpc('betreiber_name_setzen', { p_user_id: userId, p_name: name }));
    dataOrThrow(
      await client.rpc('betreiber_recht_setzen', {
        p_user_id: userId,
        p_darf_unternehmen: rights.darf,
        p_gesperrt: rights.gesperrt,
        p_notiz: rights.notiz,
      }),
    );
    await queryClient.invalidateQueries({ queryKey: ['betreiber_konten', areaId] });
  };
}
