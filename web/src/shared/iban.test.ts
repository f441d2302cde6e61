import { describe, expect, it } from 'vitest';
import cases from '../../../common/cases/iban.json';
import { compactIban, ibanProblem } from './iban';

describe('IBAN check on the shared cases', () => {
  it.each(cases.valid)('accepts %s', (iban) => expect(ibanProblem(iban)).toBeNull());
  it.each(cases.invalid)('names the fault of $iban', ({ iban, problem }) => expect(ibanProblem(iban)).toBe(problem));
  it('compacts blanks and case', () => expect(compactIban(' de89 3704\t0044 ')).toBe('DE8937040044'));
});
