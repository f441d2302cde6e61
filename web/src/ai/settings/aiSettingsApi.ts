// Reading and changing the AI settings of the area's company: keys (ai_keys_public,
// ai_keys, function ai-keys), the budget (ki_budget, ki_budget_setzen) and usage
// (ki_verbrauch).
import { useQuery, useQueryClient } from '@tanstack/react-query';
import type { AreaRow } from '@/core/company/rows';
import { clientForArea } from '@/core/backend/clientRegistry';
import { dataOrThrow } from '@/shared/backendError';
import { AiError, type AiRequest } from '../callAi';
import type { AiKeyRow } from '../providers';

export interface AiBudget {
  monthly_limit_micro: number | null;
  warn_at_percent: number;
  hard_stop: boolean;
  spend_micro: number;
  fuer_unternehmen: boolean;
  darf_aendern: boolean;
}

export interface AiUsage {
  aufrufe: number;
  kosten_micro: number;
  tokens_in: number;
  tokens_out: number;
  fehlgeschlagen: number;
  geschaetzt: boolean;
  nach_funktion: Array<{ schluessel: string; aufrufe: number; kosten_micro: number }>;
  nach_modell: Array<{ schluessel: string; aufrufe: number; kosten_micro: number }>;
  letzte_fehler: Array<{ created_at: string; module: string; task: string; model: string | null; error: string }>;
}

export type UsagePeriod = 'month' | '7d' | '30d';

export const aiKeys = (area: AreaRow) => ['ai', 'keys', area.id] as const;
export const aiBudgetKey = (area: AreaRow) => ['ai', 'budget', area.id] as const;
export const aiUsageKey = (area: AreaRow, period: UsagePeriod) => ['ai', 'usage', area.id, period] as const;

/** Keys of the area's company and of the installation, newest first. */
export function useAiKeys(area: AreaRow) {
  const company = (area.unternehmen_id as string | null) ?? null;
  return useQuery({
    queryKey: aiKeys(area),
    queryFn: async () => {
      let q = clientForArea(area.id).from('ai_keys_public').select('*').order('created_at', { ascending: false });
      q = company ? q.or(`unternehmen_id.eq.${company},and(unternehmen_id.is.null,workspace_id.is.null)`) : q.is('unternehmen_id', null).is('workspace_id', null);
      return dataOrThrow(await q) as AiKeyRow[];
    },
  });
}

export function useAiBudget(area: AreaRow) {
  return useQuery({
    queryKey: aiBudgetKey(area),
    queryFn: async () => dataOrThrow(await clientForArea(area.id).rpc('ki_budget', { p_workspace_id: area.id })) as AiBudget,
  });
}

export function useAiUsage(area: AreaRow, period: UsagePeriod) {
  return useQuery({
    queryKey: aiUsageKey(area, period),
    queryFn: async () =>
      dataOrThrow(await clientForArea(area.id).rpc('ki_verbrauch', { p_workspace_id: area.id, p_zeitraum: period })) as AiUsage,
  });
}

export function useAiRefresh(area: AreaRow) {
  const qc = useQueryClient();
  return () => qc.invalidateQueries({ queryKey: ['ai'], predicate: (q) => q.queryKey.includes(area.id) });
}

export interface NewKey {
  provider: string;
  label: string;
  secret: string;
  base_url?: string;
}

/** ai-keys: tested against the provider, stored encrypted. Throws AiError with the code. */
export async function addAiKey(area: AreaRow, key: NewKey): Promise<{ id: string; tested_with: string }> {
  const { data, error } = await clientForArea(area.id).functions.invoke('ai-keys', {
    body: { workspace_id: area.id, ...key } satisfies Record<string, unknown>,
  });
  if (!error) return data as { id: string; tested_with: string };
  const ctx = (error as { context?: unknown }).context;
  if (ctx instanceof Response) {
    const body = (await ctx.json().catch(() => ({}))) as { error?: string; code?: string };
    throw new AiError(body.error ?? `Die KI antwortete mit Fehler ${ctx.status}.`, body.code ?? '', ctx.status);
  }
  throw new AiError((error as Error).message, 'netz', null);
}

export async function patchAiKey(area: AreaRow, id: string, values: Partial<Pick<AiKeyRow, 'is_default' | 'models' | 'allowed_data'>>) {
  dataOrThrow(await clientForArea(area.id).from('ai_keys').update(values).eq('id', id));
}

export async function deleteAiKey(area: AreaRow, id: string) {
  dataOrThrow(await clientForArea(area.id).from('ai_keys').delete().eq('id', id));
}

export async function setAiBudget(area: AreaRow, v: { micro: number | null; warn: number; hardStop: boolean }) {
  dataOrThrow(
    await clientForArea(area.id).rpc('ki_budget_setzen', {
      p_workspace_id: area.id,
      p_monthly_limit_micro: v.micro,
      p_warn_at_percent: v.warn,
      p_hard_stop: v.hardStop,
    }),
  );
}

export type { AiRequest };
