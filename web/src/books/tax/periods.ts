// Periods of the reports view: months and quarters with their first and last day and
// German labels; stepping crosses year ends, switching mode converts the index.
const kMonths = ['Januar', 'Februar', 'März', 'April', 'Mai', 'Juni', 'Juli', 'August', 'September', 'Oktober', 'November', 'Dezember'];

export type PeriodMode = 'month' | 'quarter';
export interface Period {
  mode: PeriodMode;
  year: number;
  /** 1–12 for months, 1–4 for quarters. */
  index: number;
}

const pad = (n: number) => String(n).padStart(2, '0');
const lastDay = (year: number, month: number) => new Date(Date.UTC(year, month, 0)).getUTCDate();

export function periodRange(p: Period): { from: string; to: string } {
  const first = p.mode === 'month' ? p.index : p.index * 3 - 2;
  const last = p.mode === 'month' ? p.index : p.index * 3;
  return { from: `${p.year}-${pad(first)}-01`, to: `${p.year}-${pad(last)}-${pad(lastDay(p.year, last))}` };
}

export function periodLabel(p: Period): string {
  return p.mode === 'month' ? `${kMonths[p.index - 1]} ${p.year}` : `${p.index}. Quartal ${p.year}`;
}

export function stepPeriod(p: Period, by: number): Period {
  const size = p.mode === 'month' ? 12 : 4;
  const flat = p.year * size + (p.index - 1) + by;
  return { mode: p.mode, year: Math.floor(flat / size), index: (flat % size) + 1 };
}

export function switchMode(p: Period, mode: PeriodMode): Period {
  if (mode === p.mode) return p;
  return mode === 'quarter' ? { mode, year: p.year, index: Math.ceil(p.index / 3) } : { mode, year: p.year, index: p.index * 3 - 2 };
}

/** The default: the month before today's. */
export function previousMonth(today: string, mode: PeriodMode): Period {
  const [y = 2000, m = 1] = today.split('-').map(Number);
  return switchMode(stepPeriod({ mode: 'month', year: y, index: m }, -1), mode);
}
