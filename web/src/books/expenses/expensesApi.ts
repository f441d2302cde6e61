// What the expense views read and write: the paged list, the header figures over the
// filter (ausgaben_kennzahlen), the open items, the company's chart, the recurring
// contracts, and the changes — save with the supplier link, confirm, counter-entry,
// soft delete, paid, receipt upload and reading, the split by tax rate. Figures come from the server; after a change the
// lists are read again.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import type { AreaRow } from '@/core/company/rows';
import { clientForArea, clientForStorageKey } from '@/core/backend/clientRegistry';
import { BackendError, dataOrThrow } from '@/shared/backendError';
import { callServerFunction } from '@/shared/serverFunction';
import { kBucket, kCacheSeconds, storageKey } from '@/shared/documentStore';
import { useLiveRefresh } from '@/shared/liveRefresh';
import { readAllPages } from '@/shared/pagedRead';
import type { AccountRow, DatedRate, ExpenseRow, OpenItemRow, RecurringRow } from './expenseRules';
import type { ReceiptReading } from './receiptReading';

const client = (area: AreaRow) => clientForArea(area.id);
const companyOf = (area: AreaRow) => (typeof area.unternehmen_id === 'string' && area.unternehmen_id ? area.unternehmen_id : null);

export interface ExpenseFilter {
  from: string;
  to: string;
  status: string;
  account: string;
  search: string;
}

export interface ExpenseFigures {
  anzahl: number;
  brutto_cents: number;
  vorsteuer_cents: number;
  zu_pruefen: number;
}

export function useExpensesLive(area: AreaRow): void {
  const filter = `workspace_id=eq.${area.id}`;
  useLiveRefresh(client(area), { table: 'expenses', filter }, [['expenses'], ['ausgaben_offen']]);
  useLiveRefresh(client(area), { table: 'recurring_expenses', filter }, [['recurring_expenses']]);
}

export function useExpenseList(area: AreaRow) {
  return useQuery({
    queryKey: ['expenses', area.id, 'list'],
    queryFn: () =>
      readAllPages<ExpenseRow>('Die Ausgaben', (from, to) =>
        client(area).from('expenses').select('*').eq('workspace_id', area.id).is('deleted_at', null).order('expense_date', { ascending: false }).order('created_at', { ascending: false }).range(from, to),
      ),
  });
}

export function useExpenseFigures(area: AreaRow, f: ExpenseFilter) {
  return useQuery({
    queryKey: ['expenses', area.id, 'figures', f],
    queryFn: async () =>
      dataOrThrow(
        await client(area).rpc('ausgaben_kennzahlen', {
          p_workspace_id: area.id,
          p_von: f.from || null,
          p_bis: f.to || null,
          p_status: f.status || null,
          p_konto: f.account || null,
          p_suche: f.search || null,
        }),
      ) as ExpenseFigures,
  });
}

export function useOpenItems(area: AreaRow) {
  return useQuery({
    queryKey: ['ausgaben_offen', area.id],
    queryFn: () =>
      readAllPages<OpenItemRow>('Die offenen Posten', (from, to) =>
        client(area).from('ausgaben_offen').select('*').eq('workspace_id', area.id).order('faellig_am').range(from, to),
      ),
  });
}

/** The chart the area's company shows (the area's own without a company). */
export function useAccounts(area: AreaRow, withInactive = true) {
  const company = companyOf(area);
  return useQuery({
    queryKey: ['accounts', company ?? area.id, withInactive],
    staleTime: 5 * 60_000,
    queryFn: async () => {
      let q = client(area).from('accounts').select('id, code, name, kind, tax_category, euer_line, ustva_key, active').eq(company ? 'unternehmen_id' : 'workspace_id', company ?? area.id);
      if (!withInactive) q = q.eq('active', true);
      return dataOrThrow(await q.order('code')) as AccountRow[];
    },
  });
}

/** The company's dated VAT rates, for the form's plausibility on the invoice date. */
export function useTaxRates(area: AreaRow) {
  const company = companyOf(area);
  return useQuery({
    queryKey: ['tax_rates', company ?? area.id, 'expenses'],
    enabled: company !== null,
    staleTime: 5 * 60_000,
    queryFn: async () =>
      dataOrThrow(await client(area).from('tax_rates').select('category, rate, valid_from, valid_to').eq('unternehmen_id', company!)) as DatedRate[],
  });
}

export function useSmallBusiness(area: AreaRow) {
  const company = companyOf(area);
  return useQuery({
    queryKey: ['expenses', 'small_business', company],
    enabled: company !== null,
    queryFn: async () => {
      const rows = dataOrThrow(await client(area).from('unternehmen').select('small_business').eq('id', company!)) as { small_business: boolean | number }[];
      return Boolean(rows[0]?.small_business);
    },
  });
}

export function useRecurringExpenses(area: AreaRow) {
  return useQuery({
    queryKey: ['recurring_expenses', area.id],
    queryFn: async () =>
      dataOrThrow(
        await client(area)
          .from('recurring_expenses')
          .select('id, supplier, description, gross_cents, tax_category, account_id, interval_months, next_due, contract_end, notice_days, active')
          .eq('workspace_id', area.id)
          .order('next_due'),
      ) as RecurringRow[],
  });
}

export function useSupplierNames(area: AreaRow) {
  const company = companyOf(area);
  return useQuery({
    queryKey: ['companies', company ?? area.id, 'expense-suppliers'],
    queryFn: () =>
      readAllPages<{ id: string; name: string }>('Die Firmen', (from, to) =>
        client(area).from('companies').select('id, name').eq(company ? 'unternehmen_id' : 'workspace_id', company ?? area.id).is('deleted_at', null).order('name').range(from, to),
      ),
  });
}

export function useExpenseActions(area: AreaRow) {
  const qc = useQueryClient();
  const c = client(area);
  const refresh = () =>
    Promise.all([
      qc.invalidateQueries({ queryKey: ['expenses'] }),
      qc.invalidateQueries({ queryKey: ['ausgaben_offen'] }),
      qc.invalidateQueries({ queryKey: ['recurring_expenses'] }),
    ]);
  const one = (data: unknown) => (Array.isArray(data) ? data[0] : data) as ExpenseRow;
  return {
    /** Saves the record (a supplier is linked to the firm of that name first); a confirmed row sends only payment date, due date and note. */
    save: async (id: string | null, record: Record<string, unknown>, confirmed: boolean): Promise<ExpenseRow> => {
      let values = record;
      if (confirmed) values = { paid_on: record.paid_on ?? null, faellig_am: record.faellig_am ?? null, notes: record.notes ?? null };
      else if (typeof record.supplier === 'string' && record.supplier.trim()) {
        const firm = dataOrThrow(await c.rpc('firma_zu_name', { p_workspace_id: area.id, p_name: record.supplier })) as { id: string };
        values = { ...record, supplier_id: firm.id };
      } else if ('supplier' in record) values = { ...record, supplier_id: null };
      const res = id ? await c.from('expenses').update(values).eq('id', id).select('*') : await c.from('expenses').insert({ ...values, workspace_id: area.id }).select('*');
      const row = one(dataOrThrow(res));
      await refresh();
      return row;
    },
    confirm: async (id: string) => {
      const row = one(dataOrThrow(await c.rpc('confirm_expense', { p_expense_id: id })));
      await refresh();
      return row;
    },
    reverse: async (id: string, grund: string | null) => {
      const row = one(dataOrThrow(await c.rpc('reverse_expense', { p_expense_id: id, p_grund: grund })));
      await refresh();
      return row;
    },
    remove: async (id: string, now: string) => {
      dataOrThrow(await c.from('expenses').update({ deleted_at: now }).eq('id', id));
      await refresh();
    },
    markPaid: async (id: string, day: string) => {
      dataOrThrow(await c.from('expenses').update({ paid_on: day }).eq('id', id));
      await Promise.all([refresh(), qc.invalidateQueries({ queryKey: ['calendar_events'] })]);
    },
    /** Stores a receipt with its file row (owner kind expense); a failed row removes the upload again. */
    storeReceipt: async (file: File): Promise<string> => {
      const key = storageKey(area.id, file.name);
      const store = clientForStorageKey(key).storage.from(kBucket);
      const up = await store.upload(key, file, { cacheControl: String(kCacheSeconds), upsert: false, contentType: file.type || 'application/octet-stream' });
      if (up.error) throw new BackendError({ message: up.error.message });
      const res = await c
        .from('files')
        .insert({ workspace_id: area.id, entity_type: 'expense', name: file.name, storage_key: key, mime_type: file.type || null, size_bytes: file.size })
        .select('id');
      if (res.error) {
        await store.remove([key]);
        throw new BackendError(res.error);
      }
      return (res.data as { id: string }[])[0]!.id;
    },
    /** Reads a stored receipt on the server: e-invoice exactly, else OCR and the AI. Nothing is booked. */
    readReceipt: (fileId: string) =>
      callServerFunction<ReceiptReading>(c, 'beleg-lesen', { workspace_id: area.id, file_id: fileId }, 'Der Beleg ließ sich nicht lesen.'),
    /** One review expense per tax rate of the e-invoice; the given expense takes the first. */
    splitByRate: async (id: string): Promise<ExpenseRow[]> => {
      const rows = dataOrThrow(await c.rpc('ausgabe_je_steuersatz', { p_expense_id: id })) as ExpenseRow[];
      await refresh();
      return rows;
    },
    /** Links the receipt's file row to the new expense; a failure is only logged. */
    linkReceipt: async (fileId: string, expenseId: string) => {
      const res = await c.from('files').update({ entity_type: 'expense', entity_id: expenseId }).eq('id', fileId);
      if (res.error) console.warn('Beleg nicht verknüpft', res.error.message);
    },
    saveRecurring: async (id: string | null, values: Record<string, unknown>) => {
      dataOrThrow(id ? await c.from('recurring_expenses').update(values).eq('id', id) : await c.from('recurring_expenses').insert({ ...values, workspace_id: area.id }));
      await refresh();
    },
    removeRecurring: async (id: string) => {
      dataOrThrow(await c.from('recurring_expenses').delete().eq('id', id));
      await refresh();
    },
  };
}

export function useAccountActions(area: AreaRow) {
  const qc = useQueryClient();
  const c = client(area);
  return {
    save: async (id: string | null, values: Record<string, unknown>) => {
      dataOrThrow(id ? await c.from('accounts').update(values).eq('id', id) : await c.from('accounts').insert({ ...values, workspace_id: area.id }));
      await qc.invalidateQueries({ queryKey: ['accounts'] });
    },
  };
}
