import { describe, expect, it } from 'vitest';
import { cents } from '@/shared/money';
import { breakdownAgainstHead, burdenContradiction, listAgainstSummary, wholeEuros, zmRoundingNote } from './crossChecks';

describe('cross-checks', () => {
  it('warns when the burden is not tax minus input tax', () => {
    expect(burdenContradiction(cents(0), cents(1900), cents(1900))).toBeNull();
    expect(burdenContradiction(cents(100), cents(1900), cents(1900))).toContain('eine Abweichung von 1,00 €');
  });

  it('compares the list with the summary only without a search', () => {
    expect(listAgainstSummary(cents(100), cents(200), true)).toBeNull();
    expect(listAgainstSummary(cents(100), cents(200), false)).toContain('Die Liste ergibt 1,00 € Steuer, die Kennzahl oben 2,00 €.');
    expect(listAgainstSummary(cents(200), cents(200), false)).toBeNull();
  });

  it('compares the breakdown with the head', () => {
    expect(breakdownAgainstHead(cents(5), cents(5))).toBeNull();
    expect(breakdownAgainstHead(cents(500), cents(600))).toContain('Die Aufgliederung ergibt 5,00 € abziehbare Vorsteuer, die Kachel darüber 6,00 €.');
  });

  it('cuts ZM lines to whole euros and names the difference by its sign', () => {
    expect(wholeEuros(123499)).toBe(1234);
    expect(wholeEuros(-550)).toBe(-5);
    expect(zmRoundingNote([{ bemessung_cents: 123499 }])).toContain('0,99 € weniger');
    expect(zmRoundingNote([{ bemessung_cents: -550 }])).toContain('0,50 € mehr');
    expect(zmRoundingNote([{ bemessung_cents: 100000 }])).toBeNull();
  });
});
