import { describe, expect, it } from 'vitest';
import { firstDirection, matchesSearch, sortRows } from './rowSort';

const rows = [
  { tag: '2026-02-01', gegenpartei: 'Zeta', netto_cents: 5 },
  { tag: '2026-02-03', gegenpartei: '', netto_cents: 9 },
  { tag: '2026-02-02', gegenpartei: 'Äpfel', netto_cents: 5 },
];

describe('row lists', () => {
  it('sorts text in German collation with empty values last and ties by day descending', () => {
    expect(sortRows(rows, 'gegenpartei', 'asc').map((r) => r.gegenpartei)).toEqual(['Äpfel', 'Zeta', '']);
    expect(sortRows(rows, 'gegenpartei', 'desc').map((r) => r.gegenpartei)).toEqual(['Zeta', 'Äpfel', '']);
    expect(sortRows(rows, 'netto_cents', 'desc').map((r) => r.tag)).toEqual(['2026-02-03', '2026-02-02', '2026-02-01']);
    expect(firstDirection(3)).toBe('desc');
    expect(firstDirection('x')).toBe('asc');
    expect(matchesSearch(['Ads Ltd', 'IE'], 'ads')).toBe(true);
    expect(matchesSearch(['Ads Ltd'], 'x')).toBe(false);
  });
});
