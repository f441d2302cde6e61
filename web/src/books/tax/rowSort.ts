// Sorting and searching the row lists of the tax view: a new text column starts
// ascending, a numeric one descending; empty values always last; ties by day
// descending; text in German collation.
export type SortDir = 'asc' | 'desc';

const collator = new Intl.Collator('de');

export function firstDirection(value: unknown): SortDir {
  return typeof value === 'number' ? 'desc' : 'asc';
}

export function sortRows<T extends { tag: string }>(rows: readonly T[], field: keyof T, dir: SortDir): T[] {
  const sign = dir === 'asc' ? 1 : -1;
  return [...rows].sort((a, b) => {
    const x = a[field];
    const y = b[field];
    const ex = x === null || x === undefined || x === '';
    const ey = y === null || y === undefined || y === '';
    if (ex !== ey) return ex ? 1 : -1;
    let c = 0;
    if (!ex) c = typeof x === 'number' && typeof y === 'number' ? x - y : collator.compare(String(x), String(y));
    if (c !== 0) return c * sign;
    return collator.compare(b.tag, a.tag);
  });
}

export function matchesSearch(values: readonly unknown[], search: string): boolean {
  const s = search.trim().toLocaleLowerCase('de');
  if (!s) return true;
  return values.some((v) => v !== null && v !== undefined && String(v).toLocaleLowerCase('de').includes(s));
}
