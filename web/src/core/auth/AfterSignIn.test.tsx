import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { setHomeInstallation } from '../backend/clientRegistry';
import { AfterSignIn } from './AfterSignIn';

type Answer = { status: number; body: unknown };
const ok = (body: unknown): Answer => ({ status: 200, body });
const failed: Answer = { status: 500, body: { code: 'XX000', message: 'kaputt' } };

let answers: Record<string, Answer>;
let urls: string[];

beforeEach(() => {
  setHomeInstallation({ url: 'http://velkor.test', anonKey: 'k' });
  urls = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string) => {
      urls.push(String(url));
      const path = new URL(String(url)).pathname.replace('/rest/v1/', '');
      const a = answers[path] ?? ok('0005');
      return new Response(JSON.stringify(a.body), { status: a.status, headers: { 'content-type': 'application/json' } });
    }),
  );
});

function renderChecks() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <AfterSignIn userId="u1" frame={(areas) => <p>Rahmen mit {areas.map((a) => a.name).join(', ')}</p>} />
    </QueryClientProvider>,
  );
}

describe('checks after sign-in', () => {
  it.each<[string, Record<string, Answer>, string]>([
    ['areas: the frame', { workspaces: ok([{ id: 'w1', name: 'Shop', created_at: '2026-01-01' }]) }, 'Rahmen mit Shop'],
    ['the area list fails', { workspaces: failed }, 'Deine Bereiche liessen sich nicht laden.'],
    ['locked', { workspaces: ok([]), 'rpc/konto_gesperrt': ok(true) }, 'Dieses Konto wurde gesperrt'],
    ['not locked, may not create', { workspaces: ok([]), 'rpc/konto_gesperrt': ok(false), 'rpc/darf_unternehmen_anlegen': ok(false) }, 'Fast fertig'],
    ['a non-boolean yes is a no', { workspaces: ok([]), 'rpc/konto_gesperrt': ok('true'), 'rpc/darf_unternehmen_anlegen': ok(1) }, 'Fast fertig'],
    ['the lock check fails', { workspaces: ok([]), 'rpc/konto_gesperrt': failed }, 'Dein Zugang liess sich nicht prüfen.'],
    ['the creation check fails', { workspaces: ok([]), 'rpc/konto_gesperrt': ok(false), 'rpc/darf_unternehmen_anlegen': failed }, 'Dein Zugang liess sich nicht prüfen.'],
    ['may create: the first company', { workspaces: ok([]), 'rpc/konto_gesperrt': ok(false), 'rpc/darf_unternehmen_anlegen': ok(true) }, 'Dein Unternehmen'],
  ])('%s', async (_, given, heading) => {
    answers = given;
    renderChecks();
    expect(await screen.findByText(heading)).toBeDefined();
  });

  it('reads all columns of the areas, oldest first', async () => {
    answers = { workspaces: ok([{ id: 'w1', name: 'Shop', created_at: '2026-01-01' }]) };
    renderChecks();
    await screen.findByText('Rahmen mit Shop');
    expect(urls.map((u) => new URL(u)).find((u) => u.pathname.endsWith('/workspaces'))?.search).toBe('?select=*&order=created_at.asc');
  });
});
