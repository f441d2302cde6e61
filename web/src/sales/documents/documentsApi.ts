// What the document views read and write. Documents belong to one area; own kinds,
// fields and subscriptions too; tax rates and number ranges to the company. Every
// total, number and status comes from the server; after a change the list, the
// document, its lines and its readiness are read again.
import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import type { AreaRow } from '@/core/company/rows';
import { clientForArea } from '@/core/backend/clientRegistry';
import { BackendError, dataOrThrow } from '@/shared/backendError';
import { useLiveRefresh } from '@/shared/liveRefresh';
import { readAllPages } from '@/shared/pagedRead';
import type { DocumentRow, FieldRow, ItemRow, KindRow, TemplateLine } from './documentRules';

const client = (area: AreaRow) => clientForArea(area.id);

export const docKeys = {
  list: (areaId: string, kind: string) => ['documents', areaId, 'list', kind] as const,
  one: (id: string) => ['documents', 'one', id] as const,
  items: (id: string) => ['documents', 'items', id] as const,
  ready: (id: string) => ['documents', 'ready', id] as const,
  relation: (id: string) => ['documents', 'relation', id] as const,
  linked: (id: string) => ['documents', 'linked', id] as const,
  payments: (id: string) => ['documents', 'payments', id] as const,
  kinds: (areaId: string) => ['document_types', areaId] as const,
  fields: (areaId: string) => ['document_fields', areaId] as const,
  recurring: (areaId: string) => ['recurring_invoices', areaId] as const,
  rates: (scope: string) => ['tax_rates', scope] as const,
  ranges: (scope: string) => ['number_ranges', scope] as const,
  company: (id: string) => ['documents', 'company', id] as const,
};

export function useDocumentsLive(area: AreaRow): void {
  const filter = `workspace_id=eq.${area.id}`;
  useLiveRefresh(client(area), { table: 'documents_fin', filter }, [['documents']]);
  useLiveRefresh(client(area), { table: 'document_items', filter }, [['documents', 'items'], ['documents', 'ready']]);
}

export function useDocumentList(area: AreaRow, kind: string) {
  return useQuery({
    queryKey: docKeys.list(area.id, kind),
    queryFn: () =>
      readAllPages<DocumentRow>(kind === 'quote' ? 'Die Angebote' : 'Die Belege', (from, to) =>
        client(area).from('documents_view').select('*').eq('workspace_id', area.id).eq('doc_type', kind).order('created_at', { ascending: false }).range(from, to),
      ),
  });
}

export function useDocument(area: AreaRow, id: string) {
  return useQuery({
    queryKey: docKeys.one(id),
    queryFn: async () => {
      const rows = dataOrThrow(await client(area).from('documents_view').select('*').eq('id', id)) as DocumentRow[];
      if (!rows.length) throw new BackendError({ code: 'PGRST116', message: 'Diesen Beleg gibt es nicht mehr.' });
      return rows[0]!;
    },
  });
}

export function useItems(area: AreaRow, id: string) {
  return useQuery({
    queryKey: docKeys.items(id),
    queryFn: async () => dataOrThrow(await client(area).from('document_items').select('*').eq('document_id', id).order('position')) as ItemRow[],
  });
}

export interface Readiness {
  ready: boolean;
  problems: string[];
  hints: string[];
  warnings: string[];
}

export function useReadiness(area: AreaRow, id: string, enabled: boolean) {
  return useQuery({
    queryKey: docKeys.ready(id),
    enabled,
    queryFn: async () => dataOrThrow(await client(area).rpc('check_invoice_ready', { p_document_id: id })) as Readiness,
  });
}

/** The invoice made from a quote, if any. */
export function useConvertedInvoice(area: AreaRow, quoteId: string, enabled: boolean) {
  return useQuery({
    queryKey: docKeys.relation(quoteId),
    enabled,
    queryFn: async () => {
      const rel = dataOrThrow(await client(area).from('document_relations').select('from_id').eq('to_id', quoteId).eq('kind', 'converted_from')) as { from_id: string }[];
      if (!rel.length) return null;
      const rows = dataOrThrow(await client(area).from('documents_fin').select('id, number, status').eq('id', rel[0]!.from_id)) as { id: string; number: string | null; status: string }[];
      return rows[0] ?? null;
    },
  });
}

export interface LinkedDocument {
  id: string;
  number: string | null;
  status: string;
  issue_date: string | null;
}

export interface Linked {
  /** The cancellation that cancels this document. */
  cancelledBy: LinkedDocument | null;
  /** The document this cancellation cancels. */
  cancels: LinkedDocument | null;
  /** The quote this invoice was made from. */
  fromQuote: LinkedDocument | null;
}

/** The documents this one is linked with: its cancellation or original, its quote. */
export function useLinked(area: AreaRow, d: DocumentRow) {
  return useQuery({
    // Asked again once the document is cancelled, whatever the order of the refreshes.
    queryKey: [...docKeys.linked(d.id), Boolean(d.is_cancelled)],
    queryFn: async (): Promise<Linked> => {
      const columns = 'id, number, status, issue_date';
      const one = async (build: () => PromiseLike<{ data: unknown; error: unknown }>) => ((dataOrThrow((await build()) as never) as LinkedDocument[])[0] ?? null);
      const cancelledBy = d.is_cancelled ? await one(() => client(area).from('documents_fin').select(columns).eq('cancels_id', d.id)) : null;
      const cancels = d.cancels_id ? await one(() => client(area).from('documents_fin').select(columns).eq('id', d.cancels_id!)) : null;
      const rel = dataOrThrow(await client(area).from('document_relations').select('to_id').eq('from_id', d.id).eq('kind', 'converted_from')) as { to_id: string }[];
      const fromQuote = rel.length ? await one(() => client(area).from('documents_fin').select(columns).eq('id', rel[0]!.to_id)) : null;
      return { cancelledBy, cancels, fromQuote };
    },
  });
}

export interface PaymentRow {
  id: string;
  amount_cents: number;
  paid_on: string;
  user_id: string | null;
  corrects_id: string | null;
  grund: string | null;
  created_at: string;
}

/** A document's payments and counter-bookings, oldest first. */
export function usePayments(area: AreaRow, id: string, enabled: boolean) {
  return useQuery({
    queryKey: docKeys.payments(id),
    enabled,
    queryFn: async () =>
      dataOrThrow(await client(area).from('payments').select('id, amount_cents, paid_on, user_id, corrects_id, grund, created_at').eq('document_id', id).order('created_at')) as PaymentRow[],
  });
}

export function useKinds(area: AreaRow) {
  return useQuery({
    queryKey: docKeys.kinds(area.id),
    queryFn: async () =>
      dataOrThrow(await client(area).from('document_types').select('id, workspace_id, key, label, plural, number_pattern, sort, active').eq('workspace_id', area.id).order('sort').order('label')) as KindRow[],
  });
}

export function useFields(area: AreaRow) {
  return useQuery({
    queryKey: docKeys.fields(area.id),
    queryFn: async () =>
      dataOrThrow(
        await client(area).from('document_fields').select('id, workspace_id, doc_type, key, label, field_type, options, required, sort, active').eq('workspace_id', area.id).order('sort').order('label'),
      ) as FieldRow[],
  });
}

export interface CompanyFacts {
  small_business: boolean;
}

export function useCompanyFacts(area: AreaRow) {
  const id = typeof area.unternehmen_id === 'string' ? area.unternehmen_id : '';
  return useQuery({
    queryKey: docKeys.company(id),
    enabled: id !== '',
    queryFn: async () => {
      const rows = dataOrThrow(await client(area).from('unternehmen').select('small_business').eq('id', id)) as { small_business: boolean | number }[];
      return { small_business: Boolean(rows[0]?.small_business) } as CompanyFacts;
    },
  });
}

export interface RecurringRow {
  id: string;
  workspace_id: string;
  name: string;
  contact_id: string | null;
  company_id: string | null;
  template: TemplateLine[];
  interval_months: number;
  next_run: string;
  ends_on: string | null;
  auto_finalize: boolean;
  auto_send: boolean;
  active: boolean;
  last_run_at: string | null;
  last_error: string | null;
}

export function useRecurring(area: AreaRow) {
  return useQuery({
    queryKey: docKeys.recurring(area.id),
    queryFn: async () => dataOrThrow(await client(area).from('recurring_invoices').select('*').eq('workspace_id', area.id).order('next_run')) as RecurringRow[],
  });
}

export interface ContactOption {
  id: string;
  name: string;
  company_id: string | null;
}

export function useContactOptions(area: AreaRow) {
  const company = typeof area.unternehmen_id === 'string' && area.unternehmen_id ? area.unternehmen_id : null;
  return useQuery({
    queryKey: ['contacts', company ?? area.id, 'document-options'],
    queryFn: async () => {
      const rows = await readAllPages<{ id: string; first_name: string | null; last_name: string | null; email: string | null; company_id: string | null }>('Die Kontakte', (from, to) =>
        client(area).from('contacts').select('id, first_name, last_name, email, company_id').eq(company ? 'unternehmen_id' : 'workspace_id', company ?? area.id).is('deleted_at', null).order('last_name').range(from, to),
      );
      return rows.map((r) => ({ id: r.id, name: [r.first_name, r.last_name].filter(Boolean).join(' ') || r.email || '—', company_id: r.company_id }));
    },
  });
}

export function useFirmOptions(area: AreaRow) {
  const company = typeof area.unternehmen_id === 'string' && area.unternehmen_id ? area.unternehmen_id : null;
  return useQuery({
    queryKey: ['companies', company ?? area.id, 'document-options'],
    queryFn: () =>
      readAllPages<{ id: string; name: string }>('Die Firmen', (from, to) =>
        client(area).from('companies').select('id, name').eq(company ? 'unternehmen_id' : 'workspace_id', company ?? area.id).is('deleted_at', null).order('name').range(from, to),
      ),
  });
}

/** After a change: the lists, the document, its lines and its readiness. */
export function refreshDocument(qc: QueryClient, id?: string): Promise<unknown> {
  return Promise.all([
    qc.invalidateQueries({ queryKey: ['documents'] }),
    id ? qc.invalidateQueries({ queryKey: docKeys.one(id) }) : null,
    id ? qc.invalidateQueries({ queryKey: docKeys.payments(id) }) : null,
  ]);
}

export function useDocumentActions(area: AreaRow) {
  const qc = useQueryClient();
  const c = client(area);
  const after = async <T,>(id: string | undefined, res: { data: T; error: unknown }) => {
    const data = dataOrThrow(res as never) as T;
    await refreshDocument(qc, id);
    return data;
  };
  return {
    create: async (kind: string) => {
      const rows = dataOrThrow(await c.from('documents_fin').insert({ workspace_id: area.id, doc_type: kind }).select('id')) as { id: string }[];
      await refreshDocument(qc);
      return rows[0]!.id;
    },
    update: (id: string, patch: Record<string, unknown>) => c.from('documents_fin').update(patch).eq('id', id).then((r) => after(id, r)),
    discard: (id: string) => c.from('documents_fin').delete().eq('id', id).then((r) => after(undefined, r)),
    saveItem: async (id: string, item: Partial<ItemRow> & { id?: string }) => {
      const { id: itemId, ...values } = item;
      const res = itemId
        ? await c.from('document_items').update(values).eq('id', itemId)
        : await c.from('document_items').insert({ ...values, workspace_id: area.id, document_id: id });
      dataOrThrow(res);
      return after(id, await c.rpc('recalc_document', { p_document_id: id }));
    },
    removeItem: async (id: string, itemId: string) => {
      dataOrThrow(await c.from('document_items').delete().eq('id', itemId));
      return after(id, await c.rpc('recalc_document', { p_document_id: id }));
    },
    finalize: async (id: string) => {
      const data = await after(id, await c.rpc('finalize_document', { p_document_id: id }));
      return Array.isArray(data) ? (data[0] as DocumentRow) : (data as DocumentRow);
    },
    cancel: async (id: string) => (await after(id, await c.rpc('cancel_document', { p_document_id: id }))) as DocumentRow,
    quoteToInvoice: async (id: string) => (await after(id, await c.rpc('quote_to_invoice', { p_quote_id: id }))) as DocumentRow,
    /** Books a payment; above the open amount only with `overpaymentConfirmed`. */
    pay: (id: string, amount: number, paidOn: string, overpaymentConfirmed = false) =>
      c
        .from('payments')
        .insert({ workspace_id: area.id, document_id: id, amount_cents: amount, paid_on: paidOn, ueberzahlung_bestaetigt: overpaymentConfirmed })
        .then((r) => after(id, r)),
    /** Reverses one booked payment in full with a reason; nothing is deleted. */
    counterBook: (id: string, payment: { id: string; amount_cents: number }, paidOn: string, reason: string) =>
      c
        .from('payments')
        .insert({ workspace_id: area.id, document_id: id, amount_cents: -payment.amount_cents, paid_on: paidOn, corrects_id: payment.id, grund: reason })
        .then((r) => after(id, r)),
  };
}
