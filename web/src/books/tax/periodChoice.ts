// The period choice of the return blocks in the tax view: the 12 months or 8 quarters
// counted back from the month of the analysis period's end date, newest first.
import { periodLabel, periodRange, stepPeriod, type Period, type PeriodMode } from './periods';

export function periodChoices(endDate: string, mode: PeriodMode): Period[] {
  const [y = 2000, m = 1] = endDate.split('-').map(Number);
  const newest: Period = mode === 'month' ? { mode, year: y, index: m } : { mode, year: y, index: Math.ceil(m / 3) };
  const count = mode === 'month' ? 12 : 8;
  return Array.from({ length: count }, (_, i) => stepPeriod(newest, -i));
}

/** The ZM deadline: the 25th of the month after the period's last month. */
export function zmDeadline(p: Period): string {
  const { to } = periodRange(p);
  const [y = 2000, m = 1] = to.split('-').map(Number);
  const next = m === 12 ? { y: y + 1, m: 1 } : { y, m: m + 1 };
  return `25.${String(next.m).padStart(2, '0')}.${next.y}`;
}

export const periodKey = (p: Period) => periodRange(p).from;
export { periodLabel, periodRange };
