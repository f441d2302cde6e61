// The estimates are computed on the server on exact decimals: profit tax (also as a
// month's reserve), tied capital and import costs.
import { useQuery } from '@tanstack/react-query';
import type { AreaRow } from '@/core/company/rows';
import { clientForArea } from '@/core/backend/clientRegistry';
import { dataOrThrow } from '@/shared/backendError';

export interface ProfitTaxEstimate {
  hebesatz_fehlt: boolean;
  gewerbesteuerCent: number;
  einkommensteuerCent: number;
  koerperschaftsteuerCent: number;
  soliCent: number;
  gesamtCent: number;
  nachSteuernCent: number;
  quoteProzent: number | null;
  hinweise: string[];
}

export function useEstimate<T>(area: AreaRow, procedure: 'ertragsteuer_schaetzung' | 'kapitalbindung' | 'einfuhr', args: Record<string, unknown> | null) {
  return useQuery({
    queryKey: ['steuer', 'schaetzung', procedure, args],
    enabled: args !== null,
    queryFn: async () => dataOrThrow(await clientForArea(area.id).rpc(procedure, args ?? {})) as T,
  });
}

/** Writes the company's multiplier through the company settings. */
export async function saveMultiplier(area: AreaRow, value: number): Promise<void> {
  dataOrThrow(await clientForArea(area.id).rpc('einstellungen_speichern', { p_workspace_id: area.id, p_unternehmen: { gewerbesteuer_hebesatz: value } }));
}
