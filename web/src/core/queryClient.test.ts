import { describe, expect, it } from 'vitest';
import { mutationRetry, mutationRetryDelay, queryRetry, queryRetryDelay, worthReporting } from './queryClient';

const timeout = { code: '57014', message: 'canceling statement due to statement timeout' };
const plain = { code: 'P0001', message: 'Regel verletzt' };
const network = new TypeError('Failed to fetch');

// The attempts a failing query makes: retries while allowed, with their waits.
function plan(error: unknown, retry: (n: number, e: unknown) => boolean, delay: (n: number, e: unknown) => number) {
  const waits: number[] = [];
  for (let n = 0; retry(n, error); n++) waits.push(delay(n, error));
  return waits;
}

describe('retry rules', () => {
  it.each<[string, unknown, number[]]>([
    ['a query is retried once after 1 s', plain, [1000]],
    ['a network failure likewise', network, [1000]],
    ['a time-out three times after 2, 4, 8 s', timeout, [2000, 4000, 8000]],
    ['a locked vault never', { code: '42501', message: 'Tresor gesperrt' }, []],
    ['a missing table never', { code: '42P01', message: 'relation "x" does not exist' }, []],
  ])('%s', (_, error, waits) => {
    expect(plan(error, queryRetry, queryRetryDelay)).toEqual(waits);
  });

  it.each<[string, unknown, number[]]>([
    ['a change is retried twice on network failure, after 1 and 2 s', network, [1000, 2000]],
    ['never on a backend answer', plain, []],
    ['never on a time-out (the change may have happened)', timeout, []],
  ])('%s', (_, error, waits) => {
    expect(plan(error, mutationRetry, (n) => mutationRetryDelay(n))).toEqual(waits);
  });

  it('delays are capped at 4 s and 8 s', () => {
    expect(queryRetryDelay(5, plain)).toBe(4000);
    expect(queryRetryDelay(5, timeout)).toBe(8000);
    expect(mutationRetryDelay(5)).toBe(4000);
  });
});

it.each<[string, unknown, boolean, boolean]>([
  ['a backend error is reported', plain, true, true],
  ['a network failure while online is reported', network, true, true],
  ['a network failure while offline is not', network, false, false],
  ['a vault lock is not', { code: '42501', message: 'tresor_zwang' }, true, false],
])('%s', (_, error, online, reported) => {
  expect(worthReporting(error, online)).toBe(reported);
});
