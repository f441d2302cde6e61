import { describe, expect, it } from 'vitest';
import type { CivilDate } from '@/shared/dates';
import { type Candidate, invoicesAre, type LevelDraft, levelChanged, parseRate, type Run, runLevel, runNumber, serverDay, showRate } from './dunningRules';

describe('rate input', () => {
  it.each([
    ['9,12', '9.12'],
    ['9.12', '9.12'],
    [' 3 ', '3'],
    ['', '0'],
    ['0,125', '0.125'],
    ['-0,88', '-0.88'],
    ['1,2345', null],
    ['1.234,5', null],
    ['abc', null],
  ])('%s → %s', (text, want) => expect(parseRate(text)).toBe(want));

  it.each([
    [9.12, '9,12'],
    ['3.620', '3,62'],
    [-0.88, '-0,88'],
    [0, '0'],
  ])('shows %s as %s', (v, want) => expect(showRate(v)).toBe(want));
});

describe('words and labels', () => {
  it('counts invoices', () => {
    expect(invoicesAre(1)).toBe('1 Rechnung ist');
    expect(invoicesAre(3)).toBe('3 Rechnungen sind');
  });

  const run = { level: 2, level_name: '', number: null, document_id: '0123456789abcdef' } as unknown as Run;
  it('names a run without stored number or level name by id and level', () => {
    expect(runNumber(run)).toBe('01234567');
    expect(runLevel(run)).toBe('Stufe 2');
    expect(runNumber({ ...run, number: 'RE-2026-0001' })).toBe('RE-2026-0001');
    expect(runLevel({ ...run, level_name: '1. Mahnung' })).toBe('1. Mahnung');
  });

  it("takes the server's day from the candidate, not the machine's", () => {
    expect(serverDay({ due_date: '2026-02-20' as CivilDate, days_overdue: 14 } as Candidate)).toBe('2026-03-06');
  });
});

describe('level card', () => {
  const stored: LevelDraft = { level: 1, name: 'Zahlungserinnerung', days_after_due: 14, fee: '0,00', rate: '0', zins_art: 'fest', subject: 'S', body: 'B', active: true };
  it('sees a change in any field and none when nothing changed', () => {
    expect(levelChanged({ ...stored }, stored)).toBe(false);
    expect(levelChanged({ ...stored, rate: '9,12' }, stored)).toBe(true);
    expect(levelChanged({ ...stored, active: false }, stored)).toBe(true);
    expect(levelChanged({ ...stored, zins_art: 'gesetzlich' }, stored)).toBe(true);
  });
});
