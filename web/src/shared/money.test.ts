import { describe, expect, it } from 'vitest';
import cases from '../../../common/cases/money.json';
import { cents, fairSplit, formatEdit, formatEur, parseCents, parseCentsOrNull, type Cents } from './money';

describe('money against the shared case file', () => {
  it.each(cases.guard)('guard $input', ({ input, cents: expected, error }) => {
    if (error) expect(() => cents(input)).toThrow(error);
    else expect(cents(input)).toBe(expected);
  });

  it.each(cases.format_eur)('display $cents → $text', ({ cents: value, text }) => {
    expect(formatEur(value as Cents | null)).toBe(text);
  });

  it.each(cases.format_edit)('edit field $cents → $text', ({ cents: value, text }) => {
    expect(formatEdit(value as Cents)).toBe(text);
  });

  it.each(cases.parse)('parse "$text"', ({ text, cents: expected }) => {
    expect(parseCentsOrNull(text)).toBe(expected);
    expect(parseCents(text)).toBe(expected ?? 0);
  });

  it.each(cases.split)('fair split: $about', ({ total, weights, min, shares }) => {
    expect(fairSplit(total, weights, min)).toEqual(shares);
  });
});
