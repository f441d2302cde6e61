import { describe, expect, it } from 'vitest';
import { clampWarnPercent, costAmount, costLine, formatDuration, formatMicro, parseMonthlyLimit, tokenEstimate, type CallRecord } from './aiMoney';

const call = (over: Partial<CallRecord>): CallRecord => ({ tokensIn: 0, tokensOut: 0, costMicro: 0, at: new Date(0), ...over });

describe('AI amounts', () => {
  it.each([
    [0, '0,00 €'],
    [50, '0,0050 €'],
    [99, '0,0099 €'],
    [100, '0,01 €'],
    [125_000, '12,50 €'],
    [123_456_789, '12.345,68 €'],
  ])('formatMicro(%d) = %s', (micro, text) => expect(formatMicro(micro)).toBe(text));

  it.each([
    [0, '0,00 €'],
    [0.4, '< 0,0001 €'],
    [50, '0,0050 €'],
    [150, '0,02 €'],
  ])('costAmount(%d) = %s', (micro, text) => expect(costAmount(micro)).toBe(text));

  it.each([
    ['', { ok: true, micro: null }],
    ['  ', { ok: true, micro: null }],
    ['25', { ok: true, micro: 250_000 }],
    ['12,50', { ok: true, micro: 125_000 }],
    ['1.234,5 €', { ok: true, micro: 12_345_000 }],
    ['0', { ok: false }],
    ['abc', { ok: false }],
    ['-5', { ok: false }],
    ['12,5,0', { ok: false }],
  ])('parseMonthlyLimit(%j)', (text, expected) => expect(parseMonthlyLimit(text)).toMatchObject(expected));

  it('clamps the warning share', () => {
    expect([0, 1, 80, 101, Number.NaN].map(clampWarnPercent)).toEqual([1, 1, 80, 100, 80]);
  });
});

describe('cost line', () => {
  it.each<[string, CallRecord[], string]>([
    ['no call', [], 'kein KI-Aufruf'],
    ['nothing known', [call({})], 'Kosten unbekannt'],
    ['tokens but no cost', [call({ tokensIn: 10, tokensOut: 5, model: 'llama3.2' })], '< 0,0001 € · 10 → 5 Token · llama3.2'],
    [
      'two calls, estimated',
      [call({ tokensIn: 1200, tokensOut: 300, costMicro: 30, estimated: true, model: 'a' }), call({ tokensIn: 1, tokensOut: 1, costMicro: 20, model: 'b' })],
      'ca. 0,0050 € · 1.201 → 301 Token · 2 Aufrufe · a + b',
    ],
    [
      'three models',
      [call({ costMicro: 200, tokensIn: 1, model: 'a' }), call({ tokensIn: 1, model: 'b' }), call({ tokensIn: 1, model: 'unbekannt' }), call({ tokensIn: 1, model: 'c' })],
      '0,02 € · 4 → 0 Token · 4 Aufrufe · 3 Modelle',
    ],
  ])('%s', (_, calls, text) => expect(costLine(calls)).toBe(text));

  it('durations and token estimates', () => {
    expect(formatDuration(850)).toBe('850 ms');
    expect(formatDuration(1234)).toBe('1,2 s');
    expect(tokenEstimate('   ')).toBeNull();
    expect(tokenEstimate('abcde')).toBe('Grob 2 Token (5 Zeichen).');
    expect(tokenEstimate('x'.repeat(48_000))).toMatch(/^Grob 12\.000 Token \(48\.000 Zeichen\)\. Das ist viel/);
  });
});
