import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FeedbackProvider } from '@/shared/feedback/FeedbackProvider';
import { codesLeftText, LockScreen, lockSubtitle } from './LockScreen';
import { sessionsClosedText } from './VaultSettingsSection';
import type { VaultState } from './vaultApi';
import * as ops from './vaultOps';

const state: VaultState = {
  hat_tresor: true,
  offen: false,
  pflicht: false,
  salt: 'AAAAAAAAAAAAAAAAAAAAAA==',
  schluessel_id: 'w',
  kdf: 'argon2id',
  kdf_params: { m: 65536, t: 3, p: 1 },
  geraete: [],
  codes_offen: 3,
};

function show(s = state) {
  render(
    <QueryClientProvider client={new QueryClient()}>
      <FeedbackProvider>
        <LockScreen state={s} reloaded={false} onSignOut={() => undefined} />
      </FeedbackProvider>
    </QueryClientProvider>,
  );
}

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('lock screen', () => {
  it.each([
    ['falsch', 'Das stimmt nicht.'],
    ['kein_tresor', 'Für dieses Konto ist keine Sperre eingerichtet. Lade die Seite einmal neu.'],
    ['keine_sitzung', 'Deine Anmeldung ist nicht mehr vollständig — das Passwort ist nicht das Problem. Melde dich einmal ab und wieder an, dann geht es sofort.'],
    ['unbekannt', 'Dieser Schlüssel gehört nicht zu deinem Konto. Das passiert nach einem Zurücksetzen. Lade die Seite einmal neu.'],
    ['fehler', 'Das hat gerade nicht geklappt — es liegt nicht am Passwort. Bitte noch einmal.'],
  ] as const)('answers %s with its text', (grund, text) => {
    expect(ops.reasonText(grund)).toBe(text);
  });

  it('words the subtitle, the codes left and the sessions closed', () => {
    expect(lockSubtitle(false)).toBe('Bitte mit dem Master-Passwort öffnen.');
    expect(lockSubtitle(true)).toBe('Die Seite wurde neu geladen — der Schlüssel lebt nur im Arbeitsspeicher. Bitte einmal öffnen.');
    expect(codesLeftText(3)).toBe('Jeder Code gilt einmal. Danach bleiben 2 übrig — in den Einstellungen lassen sich neue erzeugen.');
    expect(codesLeftText(0)).toContain('Danach bleiben 0 übrig');
    expect([sessionsClosedText(1), sessionsClosedText(2)]).toEqual(['1 Sitzung geschlossen.', '2 Sitzungen geschlossen.']);
  });

  it('counts down from 60 when the server locks without a waiting time, hiding the inputs', async () => {
    vi.useFakeTimers();
    vi.spyOn(ops, 'openWithPassword').mockResolvedValue({ ok: false, grund: 'gesperrt', wartesekunden: null });
    show();
    fireEvent.change(screen.getByLabelText('Master-Passwort'), { target: { value: 'x' } });
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Öffnen' }));
    });
    expect(screen.getByRole('alert').textContent).toBe('Zu viele Fehlversuche. Noch 60 Sekunden.');
    expect(screen.queryByLabelText('Master-Passwort')).toBeNull();
    for (let i = 0; i < 3; i++)
      await act(async () => {
        vi.advanceTimersByTime(1000);
      });
    expect(screen.getByRole('alert').textContent).toBe('Zu viele Fehlversuche. Noch 57 Sekunden.');
  });

  it('offers the code tab only while codes are left', () => {
    show({ ...state, codes_offen: 0 });
    expect(screen.queryByRole('tab', { name: 'Notfall-Code' })).toBeNull();
    expect(screen.getByRole('tab', { name: 'Master-Passwort' })).toBeTruthy();
  });
});
