// Reads and writes of the settings cards: own kinds and fields of the area, the
// company's tax rates and number ranges.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import type { AreaRow } from '@/core/company/rows';
import { clientForArea } from '@/core/backend/clientRegistry';
import { dataOrThrow } from '@/shared/backendError';
import { docKeys } from './documentsApi';

export interface TaxRateRow {
  id: string;
  category: string;
  rate: number;
  valid_from: string;
  valid_to: string | null;
  label: string;
  note: string | null;
}

export interface RangeRow {
  id: string;
  workspace_id: string | null;
  bereich_id: string | null;
  doc_type: string;
  year: number;
  pattern: string;
  current_value: number;
  startwert: number;
}

const companyOf = (area: AreaRow) => (typeof area.unternehmen_id === 'string' && area.unternehmen_id ? area.unternehmen_id : null);

export function useTaxRates(area: AreaRow) {
  const company = companyOf(area);
  return useQuery({
    queryKey: docKeys.rates(company ?? area.id),
    queryFn: async () =>
      dataOrThrow(
        await clientForArea(area.id)
          .from('tax_rates')
          .select('id, category, rate, valid_from, valid_to, label, note')
          .eq(company ? 'unternehmen_id' : 'workspace_id', company ?? area.id)
          .order('category')
          .order('valid_from'),
      ) as TaxRateRow[],
  });
}

export function useRanges(area: AreaRow) {
  const company = companyOf(area);
  return useQuery({
    queryKey: docKeys.ranges(company ?? area.id),
    queryFn: async () =>
      dataOrThrow(
        await clientForArea(area.id)
          .from('number_ranges')
          .select('id, workspace_id, bereich_id, doc_type, year, pattern, current_value, startwert')
          .eq(company ? 'unternehmen_id' : 'workspace_id', company ?? area.id)
          .order('doc_type'),
      ) as RangeRow[],
  });
}

/** One write followed by a fresh read of what the cards show. */
export function useSettingsWrite(area: AreaRow) {
  const qc = useQueryClient();
  return async (work: (c: ReturnType<typeof clientForArea>) => PromiseLike<{ data: unknown; error: unknown }>) => {
    const res = await work(clientForArea(area.id));
    dataOrThrow(res as never);
    await Promise.all(['tax_rates', 'number_ranges', 'document_types', 'document_fields'].map((k) => qc.invalidateQueries({ queryKey: [k] })));
  };
}
