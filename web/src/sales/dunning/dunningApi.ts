// What the dunning view reads and writes: candidates (dunning_candidates), runs, levels
// and base rates, and the actions — make a reminder (mahnung_erzeugen), its preview and
// PDF, sending it, saving a level and a base rate. After a change the lists are read again.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import type { AreaRow } from '@/core/company/rows';
import { clientForArea } from '@/core/backend/clientRegistry';
import { dataOrThrow } from '@/shared/backendError';
import type { CivilDate } from '@/shared/dates';
import { useLiveRefresh } from '@/shared/liveRefresh';
import { readAllPages } from '@/shared/pagedRead';
import { callServerFunction } from '@/shared/serverFunction';
import { storeOwnedFile } from '../storeOwnedFile';
import type { BaseRate, Candidate, Level, Run } from './dunningRules';

const client = (area: AreaRow) => clientForArea(area.id);
const companyOf = (area: AreaRow) => (typeof area.unternehmen_id === 'string' && area.unternehmen_id ? area.unternehmen_id : null);

export interface Preview {
  betreff: string;
  text: string;
  seiten: string[];
  kandidat: Candidate;
}

export interface MadeRun {
  run_id: string;
  draft_id: string | null;
  meldung: string;
}

export function useDunningLive(area: AreaRow): void {
  const filter = `workspace_id=eq.${area.id}`;
  useLiveRefresh(client(area), { table: 'dunning_runs', filter }, [['dunning_runs'], ['dunning_candidates']]);
  useLiveRefresh(client(area), { table: 'payments', filter }, [['dunning_candidates']]);
}

export function useCandidates(area: AreaRow) {
  return useQuery({
    queryKey: ['dunning_candidates', area.id],
    queryFn: async () => dataOrThrow(await client(area).rpc('dunning_candidates', { p_workspace_id: area.id })) as Candidate[],
  });
}

export function useRuns(area: AreaRow) {
  return useQuery({
    queryKey: ['dunning_runs', area.id],
    queryFn: () =>
      readAllPages<Run>('Die Mahnläufe', (from, to) =>
        client(area).from('dunning_runs').select('*').eq('workspace_id', area.id).order('created_at', { ascending: false }).range(from, to),
      ),
  });
}

export function useLevels(area: AreaRow) {
  const company = companyOf(area);
  return useQuery({
    queryKey: ['dunning_levels', company ?? area.id],
    queryFn: async () =>
      dataOrThrow(await client(area).from('dunning_levels').select('*').eq(company ? 'unternehmen_id' : 'workspace_id', company ?? area.id).order('level')) as Level[],
  });
}

export function useBaseRates(area: AreaRow) {
  return useQuery({
    queryKey: ['base_interest_rates'],
    queryFn: async () =>
      dataOrThrow(await client(area).from('base_interest_rates').select('valid_from, rate_percent, note').order('valid_from', { ascending: false })) as BaseRate[],
  });
}

export function useBaseRateGaps(area: AreaRow) {
  return useQuery({
    queryKey: ['base_interest_rates', 'luecken'],
    queryFn: async () => dataOrThrow(await client(area).rpc('basiszins_luecken')) as CivilDate[],
  });
}

export function usePreview(area: AreaRow, documentId: string, dueBy: CivilDate | null) {
  return useQuery({
    queryKey: ['mahnung-vorschau', documentId, dueBy],
    enabled: dueBy !== null,
    staleTime: 0,
    queryFn: () => callServerFunction<Preview>(client(area), 'mahnung-vorschau', { document_id: documentId, due_by: dueBy }, 'Die Vorschau ließ sich nicht erzeugen.'),
  });
}

export function useDunningActions(area: AreaRow) {
  const qc = useQueryClient();
  const refresh = () =>
    Promise.all([
      qc.invalidateQueries({ queryKey: ['dunning_candidates'] }),
      qc.invalidateQueries({ queryKey: ['dunning_runs'] }),
      qc.invalidateQueries({ queryKey: ['documents'] }),
    ]);
  const pdf = async (runId: string): Promise<Blob> => {
    const file = await callServerFunction<unknown>(client(area), 'mahnung-pdf', { run_id: runId }, 'Das PDF ließ sich nicht erzeugen.');
    if (!(file instanceof Blob)) throw new Error('Der Server hat kein PDF geliefert.');
    return file.type ? file : new Blob([file], { type: 'application/pdf' });
  };
  return {
    async make(documentId: string, level: number, dueBy: CivilDate): Promise<MadeRun> {
      const made = dataOrThrow(await client(area).rpc('mahnung_erzeugen', { p_document_id: documentId, p_level: level, p_due_by: dueBy })) as MadeRun;
      await refresh();
      return made;
    },
    /** Keeps the run's letter in the document store as a file of the run. */
    async archive(runId: string, name: string): Promise<void> {
      await storeOwnedFile(area, { entity_type: 'dunning_run', entity_id: runId }, await pdf(runId), name);
    },
    pdf,
    async send(runId: string, subject?: string, text?: string): Promise<string> {
      const body: Record<string, unknown> = { run_id: runId };
      if (subject) body.subject = subject;
      if (text) body.text = text;
      const answer = await callServerFunction<{ meldung: string }>(client(area), 'mahnung-senden', body, 'Die Mahnung ließ sich nicht verschicken.');
      await refresh();
      return answer.meldung;
    },
    async saveLevel(id: string | null, values: Record<string, unknown>): Promise<void> {
      if (id) dataOrThrow(await client(area).from('dunning_levels').update(values).eq('id', id).select('id'));
      else dataOrThrow(await client(area).from('dunning_levels').insert({ ...values, workspace_id: area.id }).select('id'));
      await Promise.all([qc.invalidateQueries({ queryKey: ['dunning_levels'] }), qc.invalidateQueries({ queryKey: ['dunning_candidates'] })]);
    },
    async saveBaseRate(validFrom: CivilDate, rate: string): Promise<void> {
      dataOrThrow(await client(area).rpc('basiszins_speichern', { p_valid_from: validFrom, p_rate_percent: rate, p_note: 'Deutsche Bundesbank' }));
      await Promise.all([qc.invalidateQueries({ queryKey: ['base_interest_rates'] }), qc.invalidateQueries({ queryKey: ['dunning_candidates'] })]);
    },
  };
}
