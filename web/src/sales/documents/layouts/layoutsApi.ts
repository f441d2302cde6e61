// The kinds' layouts of a company (`document_layouts`), live: company-level rows and
// this area's area-level rows. Which level a save lands on is the server's choice: the
// area's when its letterhead is its own, else the company's.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import type { AreaRow } from '@/core/company/rows';
import { clientForArea } from '@/core/backend/clientRegistry';
import { dataOrThrow } from '@/shared/backendError';
import { useLiveRefresh } from '@/shared/liveRefresh';
import type { Design } from './designRules';
import { companyIdOf, type LayoutRow } from './layoutRules';

export function useLayouts(area: AreaRow) {
  const company = companyIdOf(area);
  const c = clientForArea(area.id);
  useLiveRefresh(company ? c : null, { table: 'document_layouts', filter: `unternehmen_id=eq.${company ?? ''}` }, [['document_layouts', company]]);
  return useQuery({
    queryKey: ['document_layouts', company],
    enabled: company !== null,
    queryFn: async () =>
      dataOrThrow(await c.from('document_layouts').select('id, workspace_id, unternehmen_id, doc_type, design, ebene, updated_at').eq('unternehmen_id', company!)) as LayoutRow[],
  });
}

/** Saves the kind's layout; an empty design resets it. */
export function useSaveLayout(area: AreaRow) {
  const qc = useQueryClient();
  return async (docType: string, design: Design) => {
    dataOrThrow(await clientForArea(area.id).rpc('dokument_layout_speichern', { p_workspace_id: area.id, p_doc_type: docType, p_design: design }));
    await Promise.all([qc.invalidateQueries({ queryKey: ['document_layouts'] }), qc.invalidateQueries({ queryKey: ['documents', 'vorschau'] })]);
  };
}
