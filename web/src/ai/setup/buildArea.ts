// The steps of building an area with the AI, apart from the dialog: create (or reuse
// the area of a previous attempt), store the key, ask for the profile, apply it.
import { homeClient } from '@/core/backend/clientRegistry';
import { dataOrThrow } from '@/shared/backendError';
import type { AiAnswer } from '../callAi';
import { kProviders, type ProviderKey } from '../providers';
import { addAiKey } from '../settings/aiSettingsApi';

export interface BuildResult {
  areaId: string;
  done: string[];
  skipped: Array<{ was: string; grund: string }>;
}

export interface BuildInput {
  variant: 'unternehmen' | 'bereich';
  companyId: string | null;
  companyName: string | null;
  name: string;
  secret: string;
  provider: ProviderKey;
  /** The area a previous attempt in this dialog created, if any. */
  createdArea: string | null;
  onArea: (areaId: string) => void;
  onStep: (step: string) => void;
  ask: (areaId: string) => Promise<AiAnswer>;
}

function slug(text: string): string {
  const base = text
    .toLowerCase()
    .normalize('NFKD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 40);
  return `${base || 'bereich'}-${crypto.randomUUID().slice(0, 6)}`;
}

export async function buildArea(input: BuildInput, client = homeClient()): Promise<BuildResult> {
  let areaId = input.createdArea;
  if (areaId) {
    input.onStep('Bereich aus dem vorigen Versuch wird weitergebaut');
  } else if (input.variant === 'bereich') {
    const row = dataOrThrow(
      await client.rpc('create_bereich', { p_unternehmen_id: input.companyId, p_name: input.name, p_slug: slug(input.name), p_kind: 'blank' }),
    ) as { id: string };
    areaId = row.id;
    input.onArea(areaId);
    input.onStep(`Bereich in ${input.companyName ?? ''} angelegt`);
  } else {
    const row = dataOrThrow(await client.rpc('create_unternehmen', { p_name: input.name, p_slug: slug(input.name), p_branche: 'blank' })) as { id: string };
    const areas = dataOrThrow(
      await client.from('workspaces').select('id').eq('unternehmen_id', row.id).is('deleted_at', null).order('created_at', { ascending: true }).limit(1),
    ) as Array<{ id: string }>;
    if (!areas[0]) throw new Error('Das Unternehmen wurde angelegt, aber sein erster Bereich fehlt.');
    areaId = areas[0].id;
    input.onArea(areaId);
    input.onStep('Unternehmen und erster Bereich angelegt');
  }
  const area = { id: areaId, name: input.name, created_at: '' };
  if (input.secret) {
    await addAiKey(area, { provider: input.provider, label: kProviders[input.provider].label, secret: input.secret });
    input.onStep('KI-Schlüssel geprüft und gespeichert');
  } else {
    input.onStep('Schlüssel des Unternehmens wird verwendet');
  }
  const answer = await input.ask(areaId);
  input.onStep('KI hat den Betrieb geplant');
  // Without a profile that passed the check there is nothing safe to apply.
  if (!answer.json || typeof answer.json !== 'object')
    throw new Error(`Die KI lieferte kein brauchbares Profil${answer.pruefung_warnung ? `: ${answer.pruefung_warnung}` : '.'}`);
  const profile = answer.json;
  const applied = dataOrThrow(
    await client.rpc('bereich_profil_anwenden', { p_workspace_id: areaId, p_profil: profile, p_variante: input.variant }),
  ) as { erledigt: string[]; uebersprungen: Array<{ was: string; grund: string }> };
  input.onStep('Einrichtung übernommen');
  return { areaId, done: applied.erledigt, skipped: applied.uebersprungen };
}
