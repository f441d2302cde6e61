import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { FeedbackProvider } from '@/shared/feedback/FeedbackProvider';
import { AiError } from '../callAi';
import { keyRoles, type AiKeyRow } from '../providers';
import { AddKeyForm } from './AddKeyForm';
import * as api from './aiSettingsApi';
import { budgetStatus } from './BudgetSection';
import { failureRate } from './UsageSection';

const key = (over: Partial<AiKeyRow>): AiKeyRow => ({
  id: 'k',
  provider: 'openai',
  label: 'K',
  hint: 'abcd',
  is_default: false,
  active: true,
  workspace_id: 'w',
  unternehmen_id: 'c',
  models: {},
  allowed_data: [],
  last_used_at: null,
  created_at: '2026-01-01',
  ...over,
});

describe('AI settings rules', () => {
  it.each([
    [{ monthly_limit_micro: null, spend_micro: 5 }, ['Kein Limit gesetzt — es wird ausgegeben, was anfällt.'], false],
    [{ monthly_limit_micro: 1000, spend_micro: 500 }, ['50 % verbraucht · Warnung ab 80 %'], false],
    [{ monthly_limit_micro: 1000, spend_micro: 850 }, ['85 % verbraucht · Warnung ab 80 %'], true],
    [{ monthly_limit_micro: 1000, spend_micro: 1000 }, ['Limit erreicht.', 'Die KI ist gesperrt, bis du das Limit anhebst oder der Monat wechselt.'], true],
    [{ monthly_limit_micro: 1000, spend_micro: 1200, hard_stop: false }, ['Limit erreicht.', 'Die harte Sperre ist aus — es wird weiter ausgegeben.'], true],
  ])('budget %j', (b, lines, danger) => {
    const s = budgetStatus({ warn_at_percent: 80, hard_stop: true, ...b });
    expect(s.lines).toEqual(lines);
    expect(s.danger).toBe(danger);
  });

  it('standard key and search key', () => {
    const keys = [
      key({ id: 'system', unternehmen_id: null, workspace_id: null, created_at: '2026-09-01' }),
      key({ id: 'claude', provider: 'anthropic', is_default: 1, created_at: '2026-02-01' }),
      key({ id: 'gpt', created_at: '2026-03-01' }),
      key({ id: 'aus', active: 0 }),
    ];
    expect(keyRoles(keys)).toEqual({ standard: 'claude', search: 'gpt' });
    expect(failureRate({ aufrufe: 3, fehlgeschlagen: 1 })).toBe(33.3);
  });
});

describe('adding a key', () => {
  it('shows the failure and that nothing was stored', async () => {
    const spy = vi.spyOn(api, 'addAiKey').mockRejectedValue(new AiError('Der Anbieter lehnt den Schlüssel ab.', 'invalid_key', 424));
    const done = vi.fn();
    render(
      <FeedbackProvider>
        <AddKeyForm area={{ id: 'w', name: 'A', created_at: '' }} onDone={done} onCancel={() => {}} />
      </FeedbackProvider>,
    );
    const button = screen.getByRole('button', { name: 'Testen und speichern' });
    expect(button).toHaveProperty('disabled', true);
    fireEvent.change(screen.getByLabelText(/^Schlüssel/), { target: { value: 'sk-falsch' } });
    fireEvent.click(button);
    await waitFor(() => expect(screen.getByRole('alert').textContent).toContain('Der Schlüssel funktioniert nicht'));
    expect(screen.getByRole('alert').textContent).toContain('Es wurde nichts gespeichert. Prüfe den Schlüssel und versuch es erneut.');
    expect(spy).toHaveBeenCalledWith(expect.objectContaining({ id: 'w' }), expect.objectContaining({ provider: 'anthropic', label: 'Anthropic (Claude)', secret: 'sk-falsch' }));
    expect(done).not.toHaveBeenCalled();
  });
});
