// What the tax view ("Steuern") reads. Every query of the view is fresh for 60 s, is
// read again when the window regains focus and every 300 s while it is visible; row
// lists are read in pages. Figures are read strictly (strictRead).
import { useQuery } from '@tanstack/react-query';
import type { AreaRow } from '@/core/company/rows';
import { clientForArea } from '@/core/backend/clientRegistry';
import { dataOrThrow } from '@/shared/backendError';
import { readAllPages } from '@/shared/pagedRead';
import { requireCents, readUstva } from './strictRead';

const kPolicy = { staleTime: 60_000, refetchOnWindowFocus: true, refetchOnMount: true, refetchInterval: 300_000, refetchIntervalInBackground: false } as const;

const rpc = async (area: AreaRow, name: string, args: Record<string, unknown>) => dataOrThrow(await clientForArea(area.id).rpc(name, args));

function one(raw: unknown, procedure: string): Record<string, unknown> {
  const row = Array.isArray(raw) ? raw[0] : raw;
  if (!row || typeof row !== 'object') throw new Error(`${procedure}() hat keine Zeile geliefert.`);
  return row as Record<string, unknown>;
}

/** The fields read strictly as cents; the rest passes as it came. */
function strict<K extends string>(row: Record<string, unknown>, fields: readonly K[]): Record<K, number> & Record<string, unknown> {
  const out: Record<string, unknown> = { ...row };
  for (const f of fields) out[f] = requireCents(row, f);
  return out as Record<K, number> & Record<string, unknown>;
}

export function useTaxUstva(area: AreaRow, from: string, to: string) {
  return useQuery({ ...kPolicy, queryKey: ['steuer', area.id, 'ustva', from, to], queryFn: async () => readUstva(await rpc(area, 'report_ustva', { p_workspace_id: area.id, p_from: from, p_to: to })) });
}

export function useReverseChargeSum(area: AreaRow, from: string, to: string) {
  return useQuery({
    ...kPolicy,
    queryKey: ['steuer', area.id, 'rc-summe', from, to],
    queryFn: async () =>
      strict(one(await rpc(area, 'reverse_charge_summe', { p_workspace_id: area.id, p_von: from, p_bis: to }), 'reverse_charge_summe'), [
        'netto_cents',
        'steuer_cents',
        'vorsteuer_cents',
        'belastung_cents',
        'posten',
        'ohne_ustid',
        'ohne_land',
      ] as const),
  });
}

export interface RcRow {
  tag: string;
  quelle: string;
  quelle_id: string;
  gegenpartei: string | null;
  beleg: string | null;
  netto_cents: number;
  satz: string;
  steuer_cents: number;
  vorsteuer_cents: number;
  ustid: string | null;
  land: string | null;
  steuer_als_kosten_gebucht: number;
}

export function useReverseChargeRows(area: AreaRow, from: string, to: string) {
  return useQuery({
    ...kPolicy,
    queryKey: ['steuer', area.id, 'rc-posten', from, to],
    queryFn: async () =>
      (
        await readAllPages<RcRow>('Die Posten der Steuerschuldnerschaft (§ 13b)', (a, b) =>
          clientForArea(area.id)
            .from('reverse_charge_posten')
            .select('tag,quelle,quelle_id,gegenpartei,beleg,netto_cents,satz,steuer_cents,vorsteuer_cents,ustid,land,steuer_als_kosten_gebucht')
            .eq('workspace_id', area.id)
            .gte('tag', from)
            .lte('tag', to)
            .order('tag', { ascending: false })
            .order('quelle')
            .order('quelle_id')
            .range(a, b),
        )
      ).map((r) => ({ ...r, netto_cents: requireCents(r, 'netto_cents'), steuer_cents: requireCents(r, 'steuer_cents'), vorsteuer_cents: requireCents(r, 'vorsteuer_cents') })),
  });
}

export function useIgErwerbSum(area: AreaRow, from: string, to: string) {
  return useQuery({
    ...kPolicy,
    queryKey: ['steuer', area.id, 'ig-summe', from, to],
    queryFn: async () =>
      strict(one(await rpc(area, 'ig_erwerb_summe', { p_workspace_ids: [area.id], p_von: from, p_bis: to }), 'ig_erwerb_summe'), [
        'kz89_netto',
        'kz93_netto',
        'kz91_netto',
        'kz95_netto',
        'steuer_cents',
        'vorsteuer_cents',
        'posten',
        'ohne_ustid',
        'anderer_satz',
      ] as const),
  });
}

export function useVorsteuer(area: AreaRow, from: string, to: string) {
  return useQuery({
    ...kPolicy,
    queryKey: ['steuer', area.id, 'vorsteuer', from, to],
    queryFn: async () => {
      const args = { p_workspace_ids: [area.id], p_von: from, p_bis: to };
      const head = strict(one(await rpc(area, 'vorsteuer_kopf', args), 'vorsteuer_kopf'), [
        'steuer_cents',
        'abziehbar_cents',
        'nicht_abziehbar_cents',
        'posten',
        'ohne_konto',
        'anderer_satz',
        'teilweise_abziehbar',
        'posten_anlagegut',
      ] as const);
      const rows = ((await rpc(area, 'vorsteuer_aufgliederung', args)) as Record<string, unknown>[]).map((r) =>
        strict(r, ['netto_cents', 'steuer_cents', 'abziehbar_cents', 'nicht_abziehbar_cents', 'posten'] as const),
      );
      return { head, rows };
    },
  });
}

export interface ZmLine {
  laenderkuerzel: string;
  ustid: string;
  art: string;
  bemessung_cents: number;
  belege: number;
}

export function useZm(area: AreaRow, from: string, to: string, lastDay: string) {
  return useQuery({
    ...kPolicy,
    queryKey: ['steuer', area.id, 'zm', from, to],
    queryFn: async () => {
      const args = { p_workspace: area.id, p_von: from, p_bis: to };
      const lines = ((await rpc(area, 'zm_meldung', args)) as Record<string, unknown>[]).map((r) => strict(r, ['bemessung_cents', 'belege'] as const) as unknown as ZmLine);
      const missing = ((await rpc(area, 'zm_fehlende_ustid', args)) as Record<string, unknown>[]).map((r) => strict(r, ['bemessung_cents'] as const));
      const period = strict(one(await rpc(area, 'zm_meldezeitraum', { p_workspace: area.id, p_stichtag: lastDay }), 'zm_meldezeitraum'), ['hoechstes_quartal_cents', 'schwelle_cents'] as const);
      return { lines, missing, period };
    },
  });
}

export function useOss(area: AreaRow, year: number, quarter: number) {
  return useQuery({
    ...kPolicy,
    queryKey: ['steuer', area.id, 'oss', year, quarter],
    queryFn: async () => {
      const companyId = typeof area.unternehmen_id === 'string' ? area.unternehmen_id : '';
      if (!companyId) return { company: null, rows: [], threshold: null };
      const companies = dataOrThrow(await clientForArea(area.id).from('unternehmen').select('small_business,oss_aktiv').eq('id', companyId)) as { small_business: boolean | number; oss_aktiv: boolean | number }[];
      const company = companies[0];
      if (!company) throw new Error('Zu diesem Bereich wurde kein Unternehmen gefunden.');
      const from = `${year}-${String(quarter * 3 - 2).padStart(2, '0')}-01`;
      const to = new Date(Date.UTC(year, quarter * 3, 0)).toISOString().slice(0, 10);
      const rows = (
        await readAllPages<Record<string, unknown>>('Die Verkäufe der OSS-Meldung', (a, b) =>
          clientForArea(area.id).from('oss_verkaeufe').select('*').eq('workspace_id', area.id).gte('tag', from).lte('tag', to).order('tag', { ascending: false }).order('quelle').order('beleg_id').order('position').range(a, b),
        )
      ).map((r) => strict(r, ['netto_cents', 'steuer_cents'] as const));
      const threshold = strict(one(await rpc(area, 'oss_schwelle', { p_workspace: area.id, p_jahr: year }), 'oss_schwelle'), ['netto_cents', 'vorjahr_netto_cents', 'ohne_land'] as const);
      return { company: { small_business: Boolean(company.small_business), oss_aktiv: Boolean(company.oss_aktiv) }, rows, threshold };
    },
  });
}
