import { describe, expect, it } from 'vitest';
import { companyPlaceholder, legalDeviations, readSender, senderPatch, type Sender } from './letterheadRules';

describe("saving a field of the area's letterhead", () => {
  const stored: Sender = { name: 'Hafen Süd', iban: 'DE02 1203 0000 0000 2020 51' };
  it.each<[string, string, string, Sender | null]>([
    ['unchanged', 'name', 'Hafen Süd', null],
    ['unchanged but for blanks', 'name', '  Hafen Süd ', null],
    ['an empty field that stays empty', 'email', '   ', null],
    ['a new entry', 'email', 'sued@hafen.de', { name: 'Hafen Süd', iban: 'DE02 1203 0000 0000 2020 51', email: 'sued@hafen.de' }],
    ['a changed entry', 'name', 'Hafen Nord', { name: 'Hafen Nord', iban: 'DE02 1203 0000 0000 2020 51' }],
    ['an emptied field removes its key', 'name', '', { iban: 'DE02 1203 0000 0000 2020 51' }],
  ])('%s', (_name, key, text, expected) => {
    expect(senderPatch(stored, key, text)).toEqual(expected);
  });
});

describe('reading and showing the letterhead', () => {
  it.each<[unknown, Sender]>([
    [null, {}],
    ['{"city":"Kiel","zip":""}', { city: 'Kiel' }],
    ['kaputt', {}],
    [{ city: 'Kiel', logo: null, n: 3 }, { city: 'Kiel' }],
    [['Kiel'], {}],
  ])('%j', (value, expected) => {
    expect(readSender(value)).toEqual(expected);
  });

  it('says where an empty field takes its value from', () => {
    expect(companyPlaceholder('Werft GmbH')).toBe('vom Unternehmen: Werft GmbH');
    expect(companyPlaceholder('  ')).toBe('nicht hinterlegt');
    expect(companyPlaceholder(undefined)).toBe('nicht hinterlegt');
  });

  it('counts only legal entries as deviations', () => {
    expect(legalDeviations({ name: 'X', vat_id: 'DE123', representatives: 'Anna Alt' })).toBe(2);
  });
});
