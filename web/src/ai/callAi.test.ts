import { describe, expect, it } from 'vitest';
import { AiError, aiErrorText, callAi, countAnswer, startRun } from './callAi';

const request = { workspace_id: 'w', module: 'mail', task: 'draft', messages: [{ role: 'user' as const, content: 'Hi' }] };
const answerWith = (status: number, body: unknown) => ({
  data: null,
  error: { message: 'Edge Function returned a non-2xx status code', context: new Response(JSON.stringify(body), { status }) },
});

describe('callAi', () => {
  it('answers the data of a successful call', async () => {
    const a = await callAi(null, request, { invoke: async () => ({ data: { text: 'ok', model: 'm' }, error: null }) });
    expect(a.text).toBe('ok');
  });

  it('turns a failed answer into its code and message, without repeating', async () => {
    let calls = 0;
    const invoke = async () => {
      calls++;
      return answerWith(402, { error: 'Budget weg.', code: 'budget_exceeded' });
    };
    const e = await callAi(null, request, { invoke }).catch((x: unknown) => x);
    expect(e).toBeInstanceOf(AiError);
    expect((e as AiError).code).toBe('budget_exceeded');
    expect(aiErrorText(e)).toEqual({ title: 'KI-Budget für diesen Monat aufgebraucht', hint: 'Budget weg.' });
    expect(calls).toBe(1);
    const bare = await callAi(null, request, { invoke: async () => answerWith(500, 'x') }).catch((x: unknown) => x);
    expect(aiErrorText(bare)).toEqual({ title: 'Die KI konnte nicht antworten', hint: 'Die KI antwortete mit Fehler 500.' });
  });

  it('repeats a request that threw once, then reports the network', async () => {
    let calls = 0;
    const flaky = async () => {
      calls++;
      if (calls === 1) throw new TypeError('Failed to fetch');
      return { data: { text: 'zweiter Versuch', model: 'm' }, error: null };
    };
    expect((await callAi(null, request, { invoke: flaky })).text).toBe('zweiter Versuch');
    const down = async () => {
      throw new TypeError('Failed to fetch');
    };
    const e = await callAi(null, request, { invoke: down }).catch((x: unknown) => x);
    expect(aiErrorText(e).title).toBe('Die KI war nicht erreichbar');
    expect((e as Error).message).toMatch(/^Keine Verbindung zur KI/);
  });

  it('gives up after the time limit', async () => {
    const never = (_: unknown, signal: AbortSignal) =>
      new Promise<never>((_, reject) => signal.addEventListener('abort', () => reject(new DOMException('x', 'AbortError'))));
    const e = await callAi(null, request, { invoke: never, timeoutMs: 5 }).catch((x: unknown) => x);
    expect((e as Error).message).toMatch(/über 45 Sekunden/);
  });
});

describe('run counters', () => {
  it('counts calls, tokens, cost and models', () => {
    let run = startRun('lauf');
    run = countAnswer(run, { model: 'a', tokens_in: 3, tokens_out: 4, cost_micro: 5 });
    run = countAnswer(run, { model: 'a', tokens_in: 1, tokens_out: 1, cost_micro: 1 });
    run = countAnswer(run, null);
    expect(run).toEqual({ laufId: 'lauf', calls: 3, tokensIn: 4, tokensOut: 5, costMicro: 6, withoutModel: 1, perModel: { a: 2 } });
  });
});
