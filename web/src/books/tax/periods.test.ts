import { describe, expect, it } from 'vitest';
import { periodLabel, periodRange, previousMonth, stepPeriod, switchMode } from './periods';

describe('periods', () => {
  it('steps across year ends and converts between months and quarters', () => {
    expect(stepPeriod({ mode: 'month', year: 2026, index: 1 }, -1)).toEqual({ mode: 'month', year: 2025, index: 12 });
    expect(stepPeriod({ mode: 'quarter', year: 2026, index: 4 }, 1)).toEqual({ mode: 'quarter', year: 2027, index: 1 });
    expect(switchMode({ mode: 'month', year: 2026, index: 8 }, 'quarter').index).toBe(3);
    expect(switchMode({ mode: 'quarter', year: 2026, index: 3 }, 'month').index).toBe(7);
    expect(periodRange({ mode: 'quarter', year: 2028, index: 1 })).toEqual({ from: '2028-01-01', to: '2028-03-31' });
    expect(periodRange({ mode: 'month', year: 2028, index: 2 }).to).toBe('2028-02-29');
    expect(periodLabel({ mode: 'quarter', year: 2026, index: 2 })).toBe('2. Quartal 2026');
    expect(previousMonth('2026-01-15', 'month')).toEqual({ mode: 'month', year: 2025, index: 12 });
  });
});
