import { describe, expect, it } from 'vitest';
import { companySlug, areaSlug } from '../auth/slug';
import legalForms from '../../../../common/cases/legal_forms.json';
import { cleanForSave, displayName, expandForGrid, hebesatzProblem, identityProblems, legalFormFromName, missingMandatory, parseHebesatz, rightsSummary, roleKey } from './companyRules';

describe('names and keys', () => {
  it('makes slugs with four random base-36 characters', () => {
    expect(companySlug('Müller & Söhne GmbH', () => 0.5)).toBe('muller-sohne-gmbh-iiii');
    expect(companySlug('Müller & Söhne GmbH')).toMatch(/^muller-sohne-gmbh-[a-z0-9]{4}$/);
    expect(areaSlug('!!!', () => 0)).toBe('bereich-0000');
  });

  it.each([
    ['Büro', 'b_ro'],
    ['  Buch-Haltung 2 ', 'buch_haltung_2'],
    ['Ä', 'rolle'],
    ['x'.repeat(50), 'x'.repeat(40)],
  ])('role key of %s is %s', (name, key) => {
    expect(roleKey(name)).toBe(key);
  });

  it.each([
    [{ anzeigename: ' Chefin ', full_name: 'Ines', email: 'i@x.de' }, 'Chefin'],
    [{ anzeigename: '  ', full_name: 'Ines Inhaberin', email: 'i@x.de' }, 'Ines Inhaberin'],
    [{ anzeigename: null, full_name: null, email: 'i@x.de' }, 'i@x.de'],
    [{}, 'Unbekannt'],
  ])('display name %j → %s', (p, name) => {
    expect(displayName(p)).toBe(name);
  });
});

describe('company data', () => {
  it('lists what is missing for invoices, register data only for register forms', () => {
    expect(missingMandatory('sole_proprietor', {})).toEqual(['Firmenname', 'Straße', 'Ort', 'Steuernummer oder USt-IdNr.']);
    expect(missingMandatory('gmbh', { name: 'A', street: 'B', city: 'C', vat_id: 'DE1' })).toEqual(['Handelsregisternummer', 'Geschäftsführer', 'Sitz der Gesellschaft']);
    expect(missingMandatory('gmbh', { name: 'A', street: 'B', city: 'C', tax_number: '1', register_number: 'HRB 1', representatives: 'X', seat: 'Kiel' })).toEqual([]);
    expect(missingMandatory('freelancer', { name: ' ', street: 'B', city: 'C', tax_number: '1' })).toEqual(['Firmenname']);
  });

  it.each([
    ['420', 420],
    [' 387,5 ', 387.5],
    ['', null],
    ['viel', null],
    ['3,5 %', null],
  ])('trade tax rate %s → %s', (text, value) => {
    expect(parseHebesatz(text)).toBe(value);
  });

  it.each([
    ['', null],
    ['420', null],
    ['200', null],
    ['1000', null],
    ['199,9', 'zwischen 200 % und 1000 %'],
    ['1000,5', 'zwischen 200 % und 1000 %'],
    ['3,5 %', 'als Zahl'],
  ])('trade tax rate %s is refused while typing: %s', (text, problem) => {
    const got = hebesatzProblem(text);
    if (problem === null) expect(got).toBeNull();
    else expect(got).toContain(problem);
  });
});

describe('roles', () => {
  it('summarises rights', () => {
    expect(rightsSummary({ '*': ['*'] })).toBe('Vollzugriff');
    expect(rightsSummary({ crm: ['view'], invoices: [] })).toBe('Kontakte & Firmen');
    expect(rightsSummary({})).toBe('keine Rechte');
  });

  it('opens "*" as all five actions and drops empty modules on saving', () => {
    const grid = expandForGrid({ crm: ['*'], mail: ['view'] });
    expect(grid.crm).toEqual(['view', 'create', 'edit', 'delete', 'finalize']);
    expect(grid.invoices).toEqual([]);
    expect(cleanForSave(grid)).toEqual({ crm: ['view', 'create', 'edit', 'delete', 'finalize'], mail: ['view'] });
  });
});

describe('settings draft', () => {
  it('sees no change when the server orders the keys differently, and keeps edits over fresh data', async () => {
    const { changedKeys, mergeFresh } = await import('./settingsDraft');
    expect(changedKeys({ company: { name: 'A', city: 'B' } }, { company: { city: 'B', name: 'A' } })).toEqual({});
    expect(changedKeys({ name: 'Neu', days: 14 }, { name: 'Alt', days: 14 })).toEqual({ name: 'Neu' });
    // Fresh data arrive while the name was edited and the terms were emptied.
    const base = { name: 'Alt', terms: 'bar', days: 14 };
    const draft = { name: 'Neu', terms: '', days: 14 };
    expect(mergeFresh({ name: 'Anders', terms: 'sofort', days: 30 }, draft, base)).toEqual({ name: 'Neu', terms: 'sofort', days: 30 });
  });
});

describe('the company identity', () => {
  it('proposes the legal form from the name on the shared cases', () => {
    for (const c of legalForms.cases) expect([c.name, legalFormFromName(c.name)]).toEqual([c.name, c.form]);
  });

  it('names a wrong IBAN or VAT id and leaves empty ones alone', () => {
    expect(identityProblems({ iban: 'DE89 3704 0044 0532 0130 00' })).toEqual({ iban: null, vat_id: null });
    expect(identityProblems({})).toEqual({ iban: null, vat_id: null });
    expect(identityProblems({ iban: 'DE89 3704 0044 0532 0130 01' }).iban).toBe('Die Prüfziffern der IBAN stimmen nicht — bitte auf Tippfehler prüfen.');
    expect(identityProblems({ vat_id: 'DE12' }).vat_id).not.toBeNull();
  });


});
