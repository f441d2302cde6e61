import { describe, expect, it } from 'vitest';
import type { CivilDate } from '@/shared/dates';
import { presetRange } from './analysisPeriod';

describe('presetRange', () => {
  it.each([
    ['heute', '2026-03-10', '2026-03-10'],
    ['gestern', '2026-03-09', '2026-03-09'],
    ['7', '2026-03-04', '2026-03-10'],
    ['monat', '2026-03-01', '2026-03-10'],
    ['jahr', '2026-01-01', '2026-03-10'],
    ['unbekannt', '2026-02-09', '2026-03-10'],
  ])('%s', (preset, from, to) => {
    expect(presetRange(preset, '2026-03-10' as CivilDate)).toEqual({ from, to });
  });
});
