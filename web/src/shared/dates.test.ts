import { describe, expect, it } from 'vitest';
import cases from '../../../common/cases/dates.json';
import { addDays, daysBetween, formatDate, formatDateLong, parseCivilDate, parseGermanDate, type CivilDate } from './dates';

const d = (text: string) => text as CivilDate;

describe('dates against the shared case file', () => {
  it.each(cases.parse)('parse "$text" → $valid', ({ text, valid }) => {
    expect(parseCivilDate(text) !== null).toBe(valid);
  });

  it.each(cases.format)('format $date', ({ date, german, long }) => {
    expect(formatDate(d(date))).toBe(german);
    expect(formatDateLong(d(date))).toBe(long);
  });

  it.each(cases.days_between)('days $from → $to', ({ from, to, days }) => {
    expect(daysBetween(d(from), d(to))).toBe(days);
  });

  it.each(cases.add_days)('$date + $days', ({ date, days, result }) => {
    expect(addDays(d(date), days)).toBe(result);
  });
});

describe('typed German dates', () => {
  it.each([
    ['31.12.2026', '2026-12-31'],
    [' 1.2.2026 ', '2026-02-01'],
    ['01.02.2026', '2026-02-01'],
    ['29.02.2024', '2024-02-29'], // leap year
    ['29.02.2000', '2000-02-29'], // divisible by 400
    ['29.02.2026', null],
    ['29.02.1900', null], // divisible by 100, not by 400
    ['31.04.2026', null],
    ['0.1.2026', null],
    ['1.13.2026', null],
    ['31.12.26', null], // two-digit year: guessing the century is refused
    ['2026-12-31', null],
    ['12/31/2026', null],
    ['31,12,2026', null],
    ['31.12.2026x', null],
    ['morgen', null],
    ['', null],
  ])('"%s" → %s', (text, day) => {
    expect(parseGermanDate(text)).toBe(day);
  });
});
