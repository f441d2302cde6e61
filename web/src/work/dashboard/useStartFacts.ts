// Reads what the start checklist needs, through the area's client. Each read is fresh
// whenever "Übersicht" opens (staleTime 0): a step done elsewhere shows ticked at once.
import { useQuery } from '@tanstack/react-query';
import { clientForArea } from '@/core/backend/clientRegistry';
import type { AreaRow } from '@/core/company/rows';
import type { StartFacts } from './startChecklist';

type Counted = { count: number | null; error: unknown };

const counted = (r: Counted): number | null => (r.error ? null : (r.count ?? 0));

export function useStartFacts(area: AreaRow): { facts: StartFacts | null } {
  const client = clientForArea(area.id);
  const companyId = typeof area.unternehmen_id === 'string' ? area.unternehmen_id : null;
  const q = useQuery({
    queryKey: ['startliste', area.id],
    staleTime: 0,
    queryFn: async (): Promise<StartFacts> => {
      // The address book is shared company-wide; a lone area keeps its own.
      const [scopeColumn, scopeId] = companyId ? ['unternehmen_id', companyId] : ['workspace_id', area.id];
      const head = { count: 'exact', head: true } as const;
      const [company, contacts, companies, documents, invitations, access] = await Promise.all([
        companyId ? client.from('unternehmen').select('legal_form, company').eq('id', companyId) : null,
        client.from('contacts').select('id', head).eq(scopeColumn, scopeId).is('deleted_at', null),
        client.from('companies').select('id', head).eq(scopeColumn, scopeId).is('deleted_at', null),
        client.from('documents_fin').select('id', head).eq('workspace_id', area.id).in('doc_type', ['invoice', 'quote']),
        client.from('invitations').select('id', head).eq('workspace_id', area.id),
        client.from('bereich_zugaenge').select('user_id', head).eq('workspace_id', area.id),
      ]);
      const customers = counted(contacts) === null || counted(companies) === null ? null : counted(contacts)! + counted(companies)!;
      const invited = counted(invitations);
      const people = counted(access);
      return {
        company: company === null ? 'keins' : company.error ? null : ((company.data?.[0] as StartFacts['company']) ?? null),
        customers,
        documents: counted(documents),
        // Oneself is always on the access list.
        colleagues: invited === null && people === null ? null : (invited ?? 0) + Math.max(0, (people ?? 1) - 1),
      };
    },
  });
  return { facts: q.data ?? null };
}
