// What the address book reads and writes. Firms and persons are shared company-wide:
// an area with a company reads by `unternehmen_id`, one without by `workspace_id`;
// writes send the area and the server fills the company. Lists stay live.
import type { SupabaseClient } from '@supabase/supabase-js';
import { useQuery, useQueryClient, type QueryClient } from '@tanstack/react-query';
import type { AreaRow } from '@/core/company/rows';
import { clientForArea, clientForStorageKey } from '@/core/backend/clientRegistry';
import { BackendError, dataOrThrow } from '@/shared/backendError';
import { kBucket, kLinkSeconds } from '@/shared/documentStore';
import { useLiveRefresh } from '@/shared/liveRefresh';
import { degradeMissing } from '@/shared/missingMigration';
import { readAllPages } from '@/shared/pagedRead';
import { storeOwnedFile } from '../storeOwnedFile';
import type { Address, AddressCompanyRow, ContactRow } from './addressRules';
import { cleanAddress, emptyToNull } from './addressRules';

/** The migration that brings the address book's tables. */
export const kBookMigration = '0007';

export interface BookScope {
  column: 'unternehmen_id' | 'workspace_id';
  id: string;
}

export function bookScope(area: AreaRow): BookScope {
  const company = typeof area.unternehmen_id === 'string' && area.unternehmen_id ? area.unternehmen_id : null;
  return company ? { column: 'unternehmen_id', id: company } : { column: 'workspace_id', id: area.id };
}

const client = (area: AreaRow) => clientForArea(area.id);
const kCompanyColumns = 'id,workspace_id,name,legal_name,vat_id,tax_number,leitweg_id,website,address,notes,tags,created_at';

export const bookKeys = {
  contacts: (s: BookScope) => ['contacts', s.id] as const,
  companies: (s: BookScope) => ['companies', s.id] as const,
  picker: (s: BookScope) => ['companies', s.id, 'picker'] as const,
  company: (s: BookScope, id: string) => ['companies', s.id, 'one', id] as const,
  impact: (id: string) => ['companies', 'impact', id] as const,
  contactRelations: (id: string) => ['contacts', 'relations', id] as const,
  companyRelations: (id: string) => ['companies', 'relations', id] as const,
  files: (areaId: string, contactId: string) => ['files', areaId, 'contact', contactId] as const,
};

export function useBookLive(area: AreaRow): void {
  const s = bookScope(area);
  const filter = `${s.column}=eq.${s.id}`;
  useLiveRefresh(client(area), { table: 'contacts', filter }, [['contacts'], ['companies']]);
  useLiveRefresh(client(area), { table: 'companies', filter }, [['companies'], ['contacts']]);
}

export function useContactList(area: AreaRow) {
  const s = bookScope(area);
  return useQuery({
    queryKey: bookKeys.contacts(s),
    queryFn: () =>
      readAllPages<ContactRow>('Die Kontakte', (from, to) =>
        client(area)
          .from('contacts')
          .select('*, companies(name)')
          .eq(s.column, s.id)
          .is('deleted_at', null)
          .order('created_at', { ascending: false })
          .range(from, to),
      ),
  });
}

type CompanyAnswer = Omit<AddressCompanyRow, 'contact_count'> & { contacts?: { count: number }[] | null };
const withCount = (r: CompanyAnswer): AddressCompanyRow => ({ ...r, contact_count: r.contacts?.[0]?.count ?? 0 });

export function useCompanyList(area: AreaRow) {
  const s = bookScope(area);
  return useQuery({
    queryKey: bookKeys.companies(s),
    queryFn: async () => {
      const rows = await readAllPages<CompanyAnswer>('Die Firmen', (from, to) =>
        client(area)
          .from('companies')
          .select(`${kCompanyColumns},contacts(count)`)
          .eq(s.column, s.id)
          .is('deleted_at', null)
          .is('contacts.deleted_at', null)
          .order('name')
          .range(from, to),
      );
      return rows.map(withCount);
    },
  });
}

export function useCompanyPicker(area: AreaRow) {
  const s = bookScope(area);
  return useQuery({
    queryKey: bookKeys.picker(s),
    queryFn: () =>
      readAllPages<{ id: string; name: string }>('Die Firmen', (from, to) =>
        client(area).from('companies').select('id, name').eq(s.column, s.id).is('deleted_at', null).order('name').range(from, to),
      ),
  });
}

export function useCompany(area: AreaRow, id: string | null) {
  const s = bookScope(area);
  return useQuery({
    queryKey: bookKeys.company(s, id ?? ''),
    enabled: id !== null,
    queryFn: async () =>
      withCount(
        dataOrThrow(
          await client(area)
            .from('companies')
            .select(`${kCompanyColumns},contacts(count)`)
            .eq('id', id!)
            .is('contacts.deleted_at', null)
            .single(),
        ) as CompanyAnswer,
      ),
  });
}

async function countOf(c: SupabaseClient, table: string, companyId: string): Promise<number> {
  const res = await c.from(table).select('id', { count: 'exact', head: true }).eq('company_id', companyId).is('deleted_at', null);
  return degradeMissing({ data: res.count, error: res.error }, 0, kBookMigration).data ?? 0;
}

/** What a deletion would detach: persons, orders and mail threads of the firm. */
export async function companyImpact(area: AreaRow, companyId: string) {
  const c = client(area);
  const [contacts, orders, threads] = await Promise.all([
    countOf(c, 'contacts', companyId),
    countOf(c, 'orders', companyId),
    countOf(c, 'mail_threads', companyId),
  ]);
  return { contacts, orders, threads };
}

// Relations of later parts read empty until their tables exist; the sections then stay hidden.
async function related<T>(query: PromiseLike<{ data: unknown; error: { code?: string; message?: string } | null }>): Promise<T[]> {
  const res = await query;
  return degradeMissing<T[]>({ data: (res.data as T[] | null) ?? null, error: res.error }, [], kBookMigration).data;
}

export interface ContactRelations {
  orders: { id: string; title: string | null; status: string | null; summe_cents: number | null }[];
  documents: { id: string; doc_type: string; number: string | null; status: string; total_gross_cents: number | null; issue_date: string | null }[];
  shopOrders: { id: string; order_number: string | null; status: string | null; gross_cents: number | null; placed_at: string | null }[];
  threads: { id: string; subject: string | null; last_at: string | null; unread: boolean | null }[];
  deals: { id: string; title: string | null; value_cents: number | null; closed_at: string | null }[];
  events: { id: string; title: string | null; starts_at: string | null }[];
}

export function useContactRelations(area: AreaRow, contactId: string | null) {
  return useQuery({
    queryKey: bookKeys.contactRelations(contactId ?? ''),
    enabled: contactId !== null,
    queryFn: async (): Promise<ContactRelations> => {
      const c = client(area);
      const id = contactId!;
      const [orders, documents, shopOrders, threads, deals, events] = await Promise.all([
        related<ContactRelations['orders'][number]>(c.from('orders_view').select('id,title,status,summe_cents').eq('contact_id', id).is('deleted_at', null).order('created_at', { ascending: false }).limit(20)),
        related<ContactRelations['documents'][number]>(c.from('documents_fin').select('id,doc_type,number,status,total_gross_cents,issue_date').eq('contact_id', id).order('issue_date', { ascending: false }).limit(20)),
        related<ContactRelations['shopOrders'][number]>(c.from('shop_orders').select('id,order_number,status,gross_cents,placed_at').eq('contact_id', id).order('placed_at', { ascending: false }).limit(20)),
        related<ContactRelations['threads'][number]>(c.from('mail_threads').select('id,subject,last_at,unread').eq('contact_id', id).is('deleted_at', null).order('last_at', { ascending: false }).limit(20)),
        related<ContactRelations['deals'][number]>(c.from('deals').select('id,title,value_cents,closed_at').eq('contact_id', id).is('deleted_at', null).order('created_at', { ascending: false }).limit(20)),
        related<ContactRelations['events'][number]>(c.from('calendar_events').select('id,title,starts_at').eq('contact_id', id).order('starts_at', { ascending: false }).limit(20)),
      ]);
      return { orders, documents, shopOrders, threads, deals, events };
    },
  });
}

export interface CompanyRelations {
  contacts: Pick<ContactRow, 'id' | 'first_name' | 'last_name' | 'email' | 'position'>[];
  threads: ContactRelations['threads'];
  orders: ContactRelations['orders'];
  documents: ContactRelations['documents'];
  expenses: { id: string; description: string | null; supplier: string | null; gross_cents: number | null; expense_date: string | null }[];
}

export function useCompanyRelations(area: AreaRow, companyId: string | null) {
  return useQuery({
    queryKey: bookKeys.companyRelations(companyId ?? ''),
    enabled: companyId !== null,
    queryFn: async (): Promise<CompanyRelations> => {
      const c = client(area);
      const id = companyId!;
      const [contacts, threads, orders, documents, expenses] = await Promise.all([
        related<CompanyRelations['contacts'][number]>(c.from('contacts').select('id,first_name,last_name,email,position').eq('company_id', id).is('deleted_at', null).order('last_name')),
        related<CompanyRelations['threads'][number]>(c.from('mail_threads').select('id,subject,last_at,unread').eq('company_id', id).is('deleted_at', null).order('last_at', { ascending: false }).limit(20)),
        related<CompanyRelations['orders'][number]>(c.from('orders_view').select('id,title,status,summe_cents').eq('company_id', id).is('deleted_at', null).order('created_at', { ascending: false }).limit(20)),
        related<CompanyRelations['documents'][number]>(c.from('documents_fin').select('id,doc_type,number,status,total_gross_cents,issue_date').eq('company_id', id).order('issue_date', { ascending: false }).limit(20)),
        related<CompanyRelations['expenses'][number]>(c.from('expenses').select('id,description,supplier,gross_cents,expense_date').eq('supplier_id', id).is('deleted_at', null).order('expense_date', { ascending: false }).limit(20)),
      ]);
      return { contacts, threads, orders, documents, expenses };
    },
  });
}

export interface ContactDraft {
  id: string | null;
  first_name: string;
  last_name: string;
  email: string;
  phone: string;
  mobile: string;
  position: string;
  address: Address;
  notes: string;
  geburtstag: string;
  /** The text of the company field. */
  companyText: string;
  /** Only when the logo changed: passed on as `custom`. */
  custom?: Record<string, unknown>;
}

/** The firm a contact's company text names: none, an existing one (same name ignoring case) or a new one. */
async function resolveCompany(area: AreaRow, text: string): Promise<string | null> {
  const name = text.trim();
  if (!name) return null;
  const res = await client(area).rpc('firma_zu_name', { p_workspace_id: area.id, p_name: name });
  return (dataOrThrow(res) as { id: string }).id;
}

export async function saveContact(area: AreaRow, draft: ContactDraft): Promise<string> {
  const companyId = await resolveCompany(area, draft.companyText);
  const row: Record<string, unknown> = {
    workspace_id: area.id,
    first_name: draft.first_name,
    last_name: draft.last_name,
    email: emptyToNull(draft.email),
    phone: emptyToNull(draft.phone),
    mobile: emptyToNull(draft.mobile),
    position: emptyToNull(draft.position),
    address: cleanAddress(draft.address),
    notes: emptyToNull(draft.notes),
    company_id: companyId,
    geburtstag: emptyToNull(draft.geburtstag),
  };
  if (draft.custom !== undefined) row.custom = draft.custom;
  const c = client(area);
  if (draft.id) {
    delete row.workspace_id;
    dataOrThrow(await c.from('contacts').update(row).eq('id', draft.id));
    return draft.id;
  }
  const made = dataOrThrow(await c.from('contacts').insert(row).select('id').single()) as { id: string };
  return made.id;
}

export async function removeContact(area: AreaRow, id: string): Promise<void> {
  dataOrThrow(await client(area).from('contacts').update({ deleted_at: new Date().toISOString() }).eq('id', id));
}

export interface CompanyDraft {
  id: string | null;
  name: string;
  legal_name: string;
  website: string;
  vat_id: string;
  tax_number: string;
  /** Left out, the stored value stays. */
  leitweg_id?: string;
  address: Address;
  notes: string;
  tags?: string[];
}

export async function saveCompany(area: AreaRow, draft: CompanyDraft): Promise<string> {
  const row: Record<string, unknown> = {
    workspace_id: area.id,
    name: draft.name.trim(),
    legal_name: emptyToNull(draft.legal_name),
    vat_id: emptyToNull(draft.vat_id),
    tax_number: emptyToNull(draft.tax_number),
    website: emptyToNull(draft.website),
    address: cleanAddress(draft.address),
    notes: emptyToNull(draft.notes),
  };
  if (draft.tags !== undefined) row.tags = draft.tags;
  if (draft.leitweg_id !== undefined) row.leitweg_id = emptyToNull(draft.leitweg_id);
  const c = client(area);
  if (draft.id) {
    delete row.workspace_id;
    dataOrThrow(await c.from('companies').update(row).eq('id', draft.id));
    return draft.id;
  }
  return (dataOrThrow(await c.from('companies').insert(row).select('id').single()) as { id: string }).id;
}

/** Detaches the firm's persons and puts it in the trash, in one step on the server. */
export async function removeCompany(area: AreaRow, id: string): Promise<void> {
  dataOrThrow(await client(area).rpc('firma_entfernen', { p_workspace_id: area.id, p_id: id }));
}

export function refreshBook(queryClient: QueryClient): void {
  void queryClient.invalidateQueries({ queryKey: ['contacts'] });
  void queryClient.invalidateQueries({ queryKey: ['companies'] });
}

export function useRefreshBook(): () => void {
  const queryClient = useQueryClient();
  return () => refreshBook(queryClient);
}

export interface StoredFile {
  id: string;
  name: string;
  storage_key: string;
  mime_type: string | null;
  size_bytes: number | null;
  created_at: string;
}

export function useContactFiles(area: AreaRow, contactId: string | null) {
  useLiveRefresh(client(area), { table: 'files', filter: `workspace_id=eq.${area.id}` }, [['files', area.id]]);
  return useQuery({
    queryKey: bookKeys.files(area.id, contactId ?? ''),
    enabled: contactId !== null,
    queryFn: async () =>
      dataOrThrow(
        await client(area)
          .from('files')
          .select('id, name, storage_key, mime_type, size_bytes, created_at')
          .eq('workspace_id', area.id)
          .eq('entity_type', 'contact')
          .eq('entity_id', contactId!)
          .is('deleted_at', null)
          .order('created_at', { ascending: false }),
      ) as StoredFile[],
  });
}

/** Uploads one file and records it as a file of the contact. */
export async function addContactFile(area: AreaRow, contactId: string, file: File): Promise<void> {
  await storeOwnedFile(area, { entity_type: 'contact', entity_id: contactId }, file, file.name);
}

export async function removeContactFile(area: AreaRow, file: StoredFile): Promise<void> {
  dataOrThrow(await client(area).from('files').update({ deleted_at: new Date().toISOString() }).eq('id', file.id));
  // The row is what counts; an object left behind is only disk space.
  await clientForStorageKey(file.storage_key).storage.from(kBucket).remove([file.storage_key]).catch(() => undefined);
}

/** A time-limited link to the file; `download` names it as a download. */
export async function fileLink(file: StoredFile, download: boolean): Promise<string> {
  const res = await clientForStorageKey(file.storage_key)
    .storage.from(kBucket)
    .createSignedUrl(file.storage_key, kLinkSeconds, download ? { download: file.name } : undefined);
  if (res.error || !res.data) throw new BackendError({ message: res.error?.message ?? 'Kein Link erhalten.' });
  return res.data.signedUrl;
}
