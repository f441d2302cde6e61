import type { SupabaseClient } from '@supabase/supabase-js';
import { describe, expect, it, vi } from 'vitest';
import * as api from '../settings/aiSettingsApi';
import { buildArea, type BuildInput } from './buildArea';

function fakeClient() {
  const calls: string[] = [];
  const client = {
    rpc: vi.fn(async (name: string) => {
      calls.push(name);
      if (name === 'create_bereich') return { data: { id: 'neu' }, error: null };
      if (name === 'bereich_profil_anwenden')
        return { data: { erledigt: ['Betriebsprofil geschrieben'], uebersprungen: [{ was: 'Dokumenttyp „Invoice“', grund: 'fest eingebaut' }] }, error: null };
      return { data: null, error: { message: 'unerwartet' } };
    }),
  };
  return { client: client as unknown as SupabaseClient, calls };
}

const input = (over: Partial<BuildInput>): BuildInput => ({
  variant: 'bereich',
  companyId: 'c',
  companyName: 'Nordlicht',
  name: 'Werkstatt',
  secret: '',
  provider: 'anthropic',
  createdArea: null,
  onArea: () => {},
  onStep: () => {},
  ask: async () => ({ json: { profil: 'x' }, text: '', provider: 'p', model: 'm', tokens_in: 1, tokens_out: 1, cost_micro: 0 }),
  ...over,
});

describe('building an area with the AI', () => {
  it('creates, stores the key, plans and applies, reporting skipped items', async () => {
    const key = vi.spyOn(api, 'addAiKey').mockResolvedValue({ id: 'k', tested_with: 'm' });
    const { client, calls } = fakeClient();
    const steps: string[] = [];
    const r = await buildArea(input({ secret: 'sk-1', onStep: (s) => steps.push(s) }), client);
    expect(steps).toEqual(['Bereich in Nordlicht angelegt', 'KI-Schlüssel geprüft und gespeichert', 'KI hat den Betrieb geplant', 'Einrichtung übernommen']);
    expect(calls).toEqual(['create_bereich', 'bereich_profil_anwenden']);
    expect(key).toHaveBeenCalledWith(expect.objectContaining({ id: 'neu' }), { provider: 'anthropic', label: 'Anthropic (Claude)', secret: 'sk-1' });
    expect(r).toEqual({ areaId: 'neu', done: ['Betriebsprofil geschrieben'], skipped: [{ was: 'Dokumenttyp „Invoice“', grund: 'fest eingebaut' }] });
  });

  it('keeps the area of a failed attempt and reuses it', async () => {
    const { client, calls } = fakeClient();
    let remembered: string | null = null;
    const failing = input({ onArea: (id) => (remembered = id), ask: async () => Promise.reject(new Error('KI weg')) });
    await expect(buildArea(failing, client)).rejects.toThrow('KI weg');
    expect(remembered).toBe('neu');
    const steps: string[] = [];
    await buildArea(input({ createdArea: remembered, onStep: (s) => steps.push(s) }), client);
    expect(steps[0]).toBe('Bereich aus dem vorigen Versuch wird weitergebaut');
    expect(calls.filter((c) => c === 'create_bereich')).toHaveLength(1);
  });

  it('applies nothing when the model gave no checked profile', async () => {
    const { client, calls } = fakeClient();
    const noJson = input({
      ask: async () => ({ json: null, text: '{', provider: 'p', model: 'm', tokens_in: 1, tokens_out: 1, cost_micro: 0, pruefung_warnung: 'kein JSON' }),
    });
    await expect(buildArea(noJson, client)).rejects.toThrow('Die KI lieferte kein brauchbares Profil: kein JSON');
    expect(calls).not.toContain('bereich_profil_anwenden');
  });
});
