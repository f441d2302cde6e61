import { describe, expect, it } from 'vitest';
import cases from '../../../../common/cases/expense_plausibility.json';
import type { CivilDate } from '@/shared/dates';
import {
  categoryOptions,
  dueText,
  matchesExpenseSearch,
  monthlySum,
  noticeDate,
  noticeIsNear,
  parseRecurringAmount,
  plausibilityProblems,
  prefillCategory,
  rateOn,
  suggestedAccount,
  type AccountRow,
} from './expenseRules';

describe('plausibility, as the server judges on confirmation', () => {
  it.each(cases.faelle)('$name', ({ net, tax, gross, rate, problems }) => {
    expect(plausibilityProblems(net, tax, gross, rate)).toEqual(problems);
  });
});

describe('dated rates', () => {
  const rates = [
    { category: 'standard', rate: 19, valid_from: '2007-01-01', valid_to: '2020-06-30' },
    { category: 'standard', rate: '16', valid_from: '2020-07-01', valid_to: '2020-12-31' },
    { category: 'standard', rate: 19, valid_from: '2021-01-01', valid_to: null },
  ];
  it.each([
    ['2020-06-30', 'standard', 19],
    ['2020-11-15', 'standard', 16],
    ['2021-01-01', 'standard', 19],
    ['2020-11-15', 'reduced', 7],
    ['2020-11-15', 'intra_community_acquisition', 0],
  ])('%s %s → %i %%', (day, category, rate) => expect(rateOn(rates, category, day)).toBe(rate));
});

describe('prefill from a read receipt', () => {
  it.each([
    [null, 19, 'standard', null],
    [null, 7, 'reduced', null],
    [null, 0, 'exempt', null],
    [null, null, 'standard', null],
    ['intra_community', 0, 'intra_community_acquisition', 19],
    ['K', 0, 'intra_community_acquisition', 19],
    ['intra_community_acquisition', 0, 'intra_community_acquisition', 19],
    ['AE', 0, 'reverse_charge', 19],
    ['zero', 0, 'zero', null],
  ] as const)('reader %s, rate %s → %s', (reader, rate, category, steuersatz) => {
    expect(prefillCategory(reader, rate)).toEqual({ tax_category: category, steuersatz });
  });

  it('takes the first expense account whose name and the suggestion contain each other', () => {
    const a = (name: string, kind = 'expense') => ({ id: name, code: '1', name, kind, tax_category: null, euer_line: null, ustva_key: null, active: true }) as AccountRow;
    const chart = [a('Erlöse Bewirtung', 'income'), a('Bewirtungskosten'), a('Bürobedarf')];
    expect(suggestedAccount(chart, 'bewirtung')?.name).toBe('Bewirtungskosten');
    expect(suggestedAccount(chart, 'Bürobedarf und Papier')?.name).toBe('Bürobedarf');
    expect(suggestedAccount(chart, '')).toBeNull();
  });

  it('offers an acquisition, never a tax-free supply, and the §19 list for a Kleinunternehmer', () => {
    expect(categoryOptions(false).map((o) => o.value)).toEqual(['standard', 'reduced', 'zero', 'exempt', 'reverse_charge', 'intra_community_acquisition']);
    expect(categoryOptions(false).find((o) => o.value === 'intra_community_acquisition')?.label).toBe('Innergemeinschaftlicher Erwerb (§1a)');
    expect(categoryOptions(false)[0]!.label).toBe('Regelsteuersatz (19 %)');
    expect(categoryOptions(true).map((o) => o.value)).toEqual(['small_business', 'exempt', 'reverse_charge']);
  });
});

describe('open items and contracts', () => {
  it.each([
    [0, 'heute fällig'],
    [1, 'morgen fällig'],
    [-1, 'seit gestern überfällig'],
    [-5, '5 Tage überfällig'],
    [12, 'in 12 Tagen fällig'],
  ])('%i days → %s', (days, text) => expect(dueText(days)).toBe(text));

  it('sums a month: 300 € every 3 months is 100 €, an interval of 0 counts as 1, inactive ones not', () => {
    expect(monthlySum([{ gross_cents: 30000, interval_months: 3, active: true }])).toBe(10000);
    expect(monthlySum([{ gross_cents: 5000, interval_months: 0, active: true }])).toBe(5000);
    expect(monthlySum([{ gross_cents: 1000, interval_months: 3, active: true }, { gross_cents: 9999, interval_months: 1, active: false }])).toBe(333);
  });

  it('gives the notice date and marks it red within 60 days', () => {
    const notice = noticeDate({ contract_end: '2030-12-31', notice_days: 90 })!;
    expect(notice).toBe('2030-10-02');
    expect(noticeDate({ contract_end: '2030-12-31', notice_days: null })).toBeNull();
    expect(noticeIsNear(notice, '2030-08-03' as CivilDate)).toBe(true); // 60 days before
    expect(noticeIsNear(notice, '2030-08-02' as CivilDate)).toBe(false);
    expect(noticeIsNear(notice, '2030-10-02' as CivilDate)).toBe(true);
    expect(noticeIsNear(notice, '2030-10-03' as CivilDate)).toBe(false); // passed
  });

  it.each([
    ['1.234,56', 123456],
    ['300', 30000],
    ['12,5', 1250],
    ['0,005', 1],
    ['abc', 0],
    ['', 0],
  ])('recurring amount %s → %i cents', (text, cents) => expect(parseRecurringAmount(text)).toBe(cents));
});

describe('list search', () => {
  const row = { supplier: 'Büro Müller', description: '50%_Rabatt', invoice_number: 'RE-17', gross_cents: 123456 };
  it.each([
    ['müller', true],
    ['1.234,56', true],
    ['1234,56', true],
    ['1234.56', true],
    ['50%_', true],
    ['Schmidt', false],
  ])('%s → %s', (text, hit) => expect(matchesExpenseSearch(row, text)).toBe(hit));
});
