import { describe, expect, it } from 'vitest';
import cases from '../../../common/cases/dates.json';
import { addDays, daysBetween, formatDate, formatDateLong, parseCivilDate, type CivilDate } from './dates';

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
