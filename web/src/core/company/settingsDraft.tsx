// The company and area tabs edit one local copy of the area's display columns and the
// company's columns; a save bar shows while it differs from what is stored. Saving
// sends both in one procedure, all or nothing.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { createContext, useContext, useEffect, useMemo, useState, type ReactNode } from 'react';
import { dataOrThrow, errorMessage } from '@/shared/backendError';
import { Button } from '@/shared/ui/Button';
import { homeClient } from '../backend/clientRegistry';
import { identityProblems, type CompanyBlock } from './companyRules';
import type { AreaRow, CompanyRow } from './rows';

export interface AreaDraft {
  name: string;
  accent_color: string | null;
  bereich_badge: string | null;
}

export type CompanyDraft = Pick<CompanyRow, (typeof kCompanyColumns)[number]>;

const kCompanyColumns = [
  'name',
  'branche',
  'accent_color',
  'legal_form',
  'small_business',
  'small_business_note',
  'taxation',
  'gewerbesteuer_hebesatz',
  'default_payment_days',
  'default_payment_terms',
  'company',
  'vedizedaze_aktiv',
] as const;

export function companyKey(id: string | null) {
  return ['unternehmen', 'eins', id] as const;
}

export function useCompanyRow(companyId: string | null) {
  return useQuery({
    queryKey: companyKey(companyId),
    enabled: companyId !== null,
    queryFn: async () => dataOrThrow(await homeClient().from('unternehmen').select('*').eq('id', companyId!).single()) as CompanyRow,
  });
}

function areaOf(a: AreaRow): AreaDraft {
  return {
    name: a.name,
    accent_color: typeof a.accent_color === 'string' ? a.accent_color : null,
    bereich_badge: typeof a.bereich_badge === 'string' ? a.bereich_badge : null,
  };
}

function companyOf(c: CompanyRow): CompanyDraft {
  const out = {} as Record<string, unknown>;
  for (const k of kCompanyColumns) out[k] = k === 'company' ? { ...(c.company ?? {}) } : c[k];
  // SQLite answers a boolean as 0 or 1; the draft compares and sends a real one.
  out.vedizedaze_aktiv = c.vedizedaze_aktiv === true || c.vedizedaze_aktiv === 1;
  return out as CompanyDraft;
}

/** JSON text with object keys in sorted order: the server may order them differently. */
function canonical(v: unknown): string {
  return JSON.stringify(v, (_k, value: unknown) =>
    value && typeof value === 'object' && !Array.isArray(value)
      ? Object.fromEntries(Object.entries(value as Record<string, unknown>).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)))
      : value,
  );
}

/** The changed keys of `draft` against `stored`. */
export function changedKeys<T extends object>(draft: T, stored: T): Partial<T> {
  const out: Partial<T> = {};
  for (const k of Object.keys(draft) as (keyof T)[])
    if (canonical(draft[k]) !== canonical(stored[k])) out[k] = draft[k];
  return out;
}

/**
 * Fresh data while edits are pending: the edits stay where a field was edited to
 * something non-empty; everything else follows the fresh data.
 */
export function mergeFresh<T extends object>(fresh: T, draft: T, base: T): T {
  const out = { ...fresh };
  for (const k of Object.keys(draft) as (keyof T)[]) {
    const edited = canonical(draft[k]) !== canonical(base[k]);
    const v = draft[k];
    const empty = v === null || v === undefined || v === '';
    if (edited && !empty) out[k] = v;
  }
  return out;
}

interface DraftApi {
  area: AreaDraft;
  company: CompanyDraft | null;
  companyRow: ReturnType<typeof useCompanyRow>;
  setArea: (patch: Partial<AreaDraft>) => void;
  setCompany: (patch: Partial<CompanyDraft>) => void;
  setBlock: (patch: Partial<CompanyBlock>) => void;
}

const DraftContext = createContext<DraftApi | null>(null);

export function useSettingsDraft(): DraftApi {
  const d = useContext(DraftContext);
  if (!d) throw new Error('useSettingsDraft braucht den SettingsDraftProvider');
  return d;
}

export function SettingsDraftProvider({ area, children }: { area: AreaRow; children: ReactNode }) {
  const queryClient = useQueryClient();
  const companyId = typeof area.unternehmen_id === 'string' ? area.unternehmen_id : null;
  const companyRow = useCompanyRow(companyId);
  const storedArea = useMemo(() => areaOf(area), [area]);
  const storedCompany = useMemo(() => (companyRow.data ? companyOf(companyRow.data) : null), [companyRow.data]);
  const [areaBase, setAreaBase] = useState(storedArea);
  const [areaDraft, setAreaDraft] = useState(storedArea);
  const [companyBase, setCompanyBase] = useState(storedCompany);
  const [companyDraft, setCompanyDraft] = useState(storedCompany);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);

  // Fresh data from the server: adopt it, keeping pending non-empty edits.
  if (storedArea !== areaBase) {
    setAreaDraft(mergeFresh(storedArea, areaDraft, areaBase));
    setAreaBase(storedArea);
  }
  if (storedCompany !== companyBase) {
    setCompanyDraft(storedCompany && companyDraft && companyBase ? mergeFresh(storedCompany, companyDraft, companyBase) : storedCompany);
    setCompanyBase(storedCompany);
  }

  useEffect(() => {
    if (!saved) return;
    const t = setTimeout(() => setSaved(false), 2500);
    return () => clearTimeout(t);
  }, [saved]);

  const areaChanges = changedKeys(areaDraft, storedArea);
  const companyChanges = companyDraft && storedCompany ? changedKeys(companyDraft, storedCompany) : {};
  const dirty = Object.keys(areaChanges).length > 0 || Object.keys(companyChanges).length > 0;

  const save = async () => {
    // A wrong IBAN or VAT id would be printed on every invoice: nothing is saved.
    const p = companyDraft ? identityProblems(companyDraft.company) : { iban: null, vat_id: null };
    if (p.iban || p.vat_id) {
      setError(`Nichts gespeichert: ${p.iban ?? p.vat_id}`);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      dataOrThrow(
        await homeClient().rpc('einstellungen_speichern', { p_workspace_id: area.id, p_bereich: areaChanges, p_unternehmen: companyChanges }),
      );
      await Promise.all([
        queryClient.invalidateQueries({ queryKey: ['workspaces'] }),
        queryClient.invalidateQueries({ queryKey: ['unternehmen'] }),
      ]);
      setSaved(true);
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  };
  const discard = () => {
    setAreaDraft(storedArea);
    setCompanyDraft(storedCompany);
    setError(null);
  };

  const api: DraftApi = {
    area: areaDraft,
    company: companyDraft,
    companyRow,
    setArea: (patch) => setAreaDraft((d) => ({ ...d, ...patch })),
    setCompany: (patch) => setCompanyDraft((d) => (d ? { ...d, ...patch } : d)),
    setBlock: (patch) => setCompanyDraft((d) => (d ? { ...d, company: { ...d.company, ...patch } } : d)),
  };

  return (
    <DraftContext.Provider value={api}>
      {children}
      {dirty || saved || error ? (
        <div className="sticky bottom-0 z-10 mt-4 flex flex-wrap items-center gap-3 rounded-vk border border-line bg-surface px-4 py-3 shadow-lg">
          {dirty ? <span className="flex-1 text-sm font-medium text-fg">Ungespeicherte Änderungen</span> : <span className="flex-1" />}
          {error ? <span className="w-full text-sm text-danger order-last">{error}</span> : null}
          {saved && !dirty ? <span className="text-sm text-success">Gespeichert</span> : null}
          {dirty ? (
            <>
              <Button onClick={discard} disabled={busy}>
                Verwerfen
              </Button>
              <Button variant="primary" onClick={() => void save()} disabled={busy}>
                {busy ? 'Speichert …' : 'Speichern'}
              </Button>
            </>
          ) : null}
        </div>
      ) : null}
    </DraftContext.Provider>
  );
}
