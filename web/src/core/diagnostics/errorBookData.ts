// Reading and changing the two error books through the area's client: counts exact from
// the server (not from the loaded rows), lists newest first, status changes.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { clientForArea } from '@/core/backend/clientRegistry';
import { dataOrThrow } from '@/shared/backendError';
import type { CollectorRun } from './foreignBooks';

export type EntryStatus = 'neu' | 'gesehen' | 'behoben';

export interface BookEntry {
  id: string;
  status: EntryStatus;
  quelle: string;
  ort: string;
  meldung: string;
  stapel: string | null;
  kontext: unknown;
  fingerabdruck: string;
  anzahl: number;
  zuerst: string;
  zuletzt: string;
  fassung: string | null;
  bereich?: string | null;
  unternehmen?: string | null;
  melder?: string | null;
  instanz?: string;
  instanz_ref?: string;
  fremd_status?: string;
}

export type Book = 'hier' | 'fremd';

const kTable: Record<Book, string> = { hier: 'diagnose_fehler_ansicht', fremd: 'diagnose_fremd' };
const kUpdateTable: Record<Book, string> = { hier: 'diagnose_fehler', fremd: 'diagnose_fremd' };
export const kListLimit: Record<Book, number> = { hier: 200, fremd: 300 };

export const kSourceLabel: Readonly<Record<string, string>> = {
  web: 'Oberfläche',
  edge: 'Server-Funktion',
  bruecke: 'WhatsApp-Brücke',
  cron: 'Hintergrundarbeit',
  skript: 'Skript',
  db: 'Datenbank',
};

/** Open (`neu`) entries of a book, counted by the server. */
export function useOpenCount(areaId: string, book: Book) {
  return useQuery({
    queryKey: ['diagnose', areaId, book, 'offen'],
    queryFn: async () => {
      const { count, error } = await clientForArea(areaId).from(kTable[book]).select('id', { count: 'exact', head: true }).eq('status', 'neu');
      if (error) throw error;
      return count ?? 0;
    },
  });
}

/** Entries of a book since a time (null: all), with or without fixed ones. */
export function useEntries(areaId: string, book: Book, since: Date | null, withFixed: boolean) {
  return useQuery({
    queryKey: ['diagnose', areaId, book, 'liste', since?.toISOString() ?? null, withFixed],
    queryFn: async () => {
      let q = clientForArea(areaId).from(kTable[book]).select('*');
      if (since) q = q.gte('zuletzt', since.toISOString());
      if (!withFixed) q = q.neq('status', 'behoben');
      return dataOrThrow(await q.order('zuletzt', { ascending: false }).order('id').limit(kListLimit[book])) as BookEntry[];
    },
  });
}

/** Is there anything at all in the book (for the empty text of a period)? */
export function useAnyEntry(areaId: string, book: Book) {
  return useQuery({
    queryKey: ['diagnose', areaId, book, 'irgendeiner'],
    queryFn: async () => {
      const { count, error } = await clientForArea(areaId).from(kTable[book]).select('id', { count: 'exact', head: true });
      if (error) throw error;
      return (count ?? 0) > 0;
    },
  });
}

export function useCollectorRuns(areaId: string) {
  return useQuery({
    queryKey: ['diagnose', areaId, 'sammler'],
    queryFn: async () =>
      dataOrThrow(await clientForArea(areaId).from('diagnose_sammler').select('*').order('gelaufen_at', { ascending: false }).limit(200)) as CollectorRun[],
  });
}

export function useSetStatus(areaId: string, book: Book) {
  const queryClient = useQueryClient();
  return async (id: string, status: EntryStatus) => {
    dataOrThrow(await clientForArea(areaId).from(kUpdateTable[book]).update({ status }).eq('id', id).select('id'));
    await queryClient.invalidateQueries({ queryKey: ['diagnose', areaId] });
  };
}
