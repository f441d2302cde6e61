import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setHomeInstallation } from '../backend/clientRegistry';
import SignInPage from './SignInPage';

// The captcha widget stand-in that the browser tests use too.
const kFakeWidget = readFileSync(join(process.cwd(), '../tools/fakes/turnstile-widget.js'), 'utf8');

let requests: Record<string, unknown>[];

beforeEach(() => {
  requests = [];
  setHomeInstallation({ url: 'http://velkor.test', anonKey: 'k' });
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init?: RequestInit) => {
      if (String(url).endsWith('/functions/v1/anmelden')) {
        requests.push(JSON.parse(String(init?.body)) as Record<string, unknown>);
        return new Response(JSON.stringify({ error: 'ungueltig' }), { status: 400 });
      }
      return new Response('"0005"', { status: 200, headers: { 'content-type': 'application/json' } });
    }),
  );
  new Function('window', kFakeWidget)(window);
});

afterEach(() => {
  delete window.turnstile;
  vi.unstubAllEnvs();
});

const fake = () => (window as unknown as { __turnstileFake: { renders: number; resets: number } }).__turnstileFake;

function renderPage() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <SignInPage />
    </QueryClientProvider>,
  );
  fireEvent.change(screen.getByLabelText('E-Mail'), { target: { value: 'ines@firma.de' } });
  fireEvent.change(screen.getByLabelText('Passwort'), { target: { value: 'falsch' } });
  return screen.getByRole('button', { name: 'Anmelden' });
}

describe('sign-in form and captcha', () => {
  it.each([
    ['no site key: no captcha, no field', '', undefined, null, 0, 0],
    ['a token', 'fake-gut', 'gut', null, 0, 1],
    ['an error shows its message and still submits', 'fake-fehler-110200', 'problem:110200', 'Diese Adresse ist beim Bot-Schutz nicht hinterlegt.', 0, 1],
    ['a 300… error retries once, then is a problem', 'fake-fehler-300010', 'problem:300010', 'Die Bot-Prüfung ist im Browser abgebrochen. Das ist meist vorübergehend', 1, 2],
  ])('%s', async (_, siteKey, field, problem, resetsBefore, resetsAfter) => {
    vi.stubEnv('VITE_VELKOR_CAPTCHA_SITE_KEY', siteKey);
    const button = renderPage() as HTMLButtonElement;
    await waitFor(() => expect(button.disabled).toBe(false));
    if (problem) await screen.findByText(new RegExp(`^${problem}`));
    expect(fake().resets).toBe(resetsBefore);
    fireEvent.click(button);
    await screen.findByText('E-Mail oder Passwort stimmt nicht.');
    expect(requests).toEqual([{ email: 'ines@firma.de', passwort: 'falsch', ...(field ? { turnstile: field } : {}) }]);
    // after every failure the captcha starts again
    await waitFor(() => expect(fake().resets).toBeGreaterThanOrEqual(resetsAfter));
    expect(screen.queryAllByTestId('captcha')).toHaveLength(siteKey ? 1 : 0);
  });

  it('keeps the button disabled while the captcha has neither token nor problem', async () => {
    vi.stubEnv('VITE_VELKOR_CAPTCHA_SITE_KEY', 'fake-stumm');
    const button = renderPage() as HTMLButtonElement;
    await waitFor(() => expect(fake().renders).toBe(1));
    expect(button.disabled).toBe(true);
  });
});
