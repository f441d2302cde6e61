// Providers the AI can use and the data areas a key may see, with their labels.

export type ProviderKey = 'anthropic' | 'openai' | 'google' | 'mistral' | 'groq' | 'ollama';

export const kProviders: Readonly<Record<ProviderKey, { label: string; fast: string; smart: string; embeds: boolean }>> = {
  anthropic: { label: 'Anthropic (Claude)', fast: 'claude-haiku-4-5-20251001', smart: 'claude-sonnet-5', embeds: false },
  openai: { label: 'OpenAI (GPT)', fast: 'gpt-4o-mini', smart: 'gpt-4o', embeds: true },
  google: { label: 'Google (Gemini)', fast: 'gemini-3.5-flash', smart: 'gemini-3.1-pro-preview', embeds: true },
  mistral: { label: 'Mistral', fast: 'mistral-small-latest', smart: 'mistral-large-latest', embeds: true },
  groq: { label: 'Groq (gratis · schnell)', fast: 'llama-3.1-8b-instant', smart: 'llama-3.3-70b-versatile', embeds: false },
  ollama: { label: 'Ollama (eigener Server)', fast: 'llama3.2', smart: 'llama3.3', embeds: true },
};

export function providerInfo(key: string) {
  return kProviders[key as ProviderKey] ?? kProviders.openai;
}

export const kDataAreas: ReadonlyArray<{ key: string; label: string }> = [
  { key: 'assistant', label: 'Assistent' },
  { key: 'crm', label: 'Kontakte & Firmen' },
  { key: 'tasks', label: 'Aufgaben & Projekte' },
  { key: 'documents', label: 'Dokumente' },
  { key: 'invoices', label: 'Rechnungen' },
  { key: 'expenses', label: 'Belege & Ausgaben' },
  { key: 'mail', label: 'E-Mail' },
  { key: 'messenger', label: 'Messenger (WhatsApp)' },
  { key: 'calendar', label: 'Kalender' },
];

export function dataAreaLabel(key: string): string {
  return kDataAreas.find((a) => a.key === key)?.label ?? (key || 'unbekannt');
}

export interface AiKeyRow {
  id: string;
  provider: string;
  label: string;
  hint: string;
  is_default: boolean | number;
  active: boolean | number;
  workspace_id: string | null;
  unternehmen_id: string | null;
  models: { fast?: string; smart?: string; embed?: string } | null;
  allowed_data: string[] | null;
  last_used_at: string | null;
  created_at: string;
}

/** The standard key first: company keys before installation-wide ones, then is_default, newest first. */
export function inStandardOrder(keys: readonly AiKeyRow[]): AiKeyRow[] {
  return keys
    .filter((k) => k.active === true || k.active === 1)
    .sort(
      (a, b) =>
        Number(a.unternehmen_id === null) - Number(b.unternehmen_id === null) ||
        Number(b.is_default === true || b.is_default === 1) - Number(a.is_default === true || a.is_default === 1) ||
        b.created_at.localeCompare(a.created_at),
    );
}

/** The standard key and the search key (first in the same order that can embed). */
export function keyRoles(keys: readonly AiKeyRow[]): { standard: string | null; search: string | null } {
  const ordered = inStandardOrder(keys);
  return { standard: ordered[0]?.id ?? null, search: ordered.find((k) => providerInfo(k.provider).embeds)?.id ?? null };
}
