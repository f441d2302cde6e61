import { expect, it, vi } from 'vitest';
import { loadInstallationConfig } from './runtimeConfig';

const answer = (status: number, body: unknown) =>
  vi.fn(async () => new Response(JSON.stringify(body), { status, headers: { 'content-type': 'application/json' } }));

it('takes the key from /fassung.json and the address from the page', async () => {
  const fetcher = answer(200, { version: '1.0.282', git: 'abc', gebaut: '2026-12-15T03:00:00Z', apikey: 'schluessel' });
  const c = await loadInstallationConfig(fetcher as unknown as typeof fetch);
  expect(fetcher).toHaveBeenCalledWith('/fassung.json', { cache: 'no-store' });
  expect(c).toEqual({
    url: window.location.origin,
    anonKey: 'schluessel',
    server: { version: '1.0.282', git: 'abc', gebaut: '2026-12-15T03:00:00Z' },
  });
});

it('without an answer the build setting stays and the server counts as silent', async () => {
  vi.stubEnv('VITE_VELKOR_ANON_KEY', 'aus-dem-bau');
  const failing = vi.fn(async () => {
    throw new TypeError('Failed to fetch');
  });
  const c = await loadInstallationConfig(failing as unknown as typeof fetch);
  expect(c.anonKey).toBe('aus-dem-bau');
  expect(c.server).toBeNull();
  const noKey = await loadInstallationConfig(answer(200, { version: '1.0.282' }) as unknown as typeof fetch);
  expect(noKey.anonKey).toBe('aus-dem-bau');
  vi.unstubAllEnvs();
});

it('in the desktop program the bridge names the server', async () => {
  window.velkorBridge = { server: 'http://10.0.0.2:8080', invoke: vi.fn(), openUrl: vi.fn() };
  const fetcher = answer(200, { version: '1.0.282', apikey: 'schluessel' });
  const c = await loadInstallationConfig(fetcher as unknown as typeof fetch);
  expect(fetcher).toHaveBeenCalledWith('http://10.0.0.2:8080/fassung.json', { cache: 'no-store' });
  expect(c.url).toBe('http://10.0.0.2:8080');
  delete window.velkorBridge;
});
