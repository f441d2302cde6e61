import { describe, expect, it } from 'vitest';
import type { CivilDate } from '../../shared/dates';
import {
  addressLine,
  birthdayLine,
  cardName,
  cleanAddress,
  companyDeleteMessage,
  companySuggestions,
  detailTitle,
  duplicateEmails,
  duplicateOf,
  initials,
  isPreviewable,
  sortContacts,
  splitName,
  websiteHref,
  type ContactRow,
} from './addressRules';

const d = (s: string) => s as CivilDate;

function contact(id: string, fields: Partial<ContactRow>): ContactRow {
  return {
    id, workspace_id: 'w', first_name: null, last_name: null, email: null, phone: null, mobile: null, position: null,
    company_id: null, address: {}, notes: null, custom: {}, geburtstag: null, source: null, tags: [],
    created_at: '2026-01-01T00:00:00.000Z', ...fields,
  };
}

describe('names', () => {
  it.each([
    ['Anna', 'Anna', ''],
    ['  Anna   Maria  Schmidt ', 'Anna Maria', 'Schmidt'],
    ['Jörg Müller', 'Jörg', 'Müller'],
    ['', '', ''],
  ])('splits "%s"', (text, first, last) => {
    expect(splitName(text)).toEqual({ first_name: first, last_name: last });
  });

  it.each([
    [{ first_name: 'Anna', last_name: 'Schmidt', email: 'a@x.de' }, 'Anna Schmidt', 'Anna Schmidt', 'AS'],
    [{ first_name: ' ', last_name: 'Schmidt', email: null }, 'Schmidt', 'Schmidt', 'S'],
    [{ first_name: '', last_name: '', email: ' info@werft.de ' }, 'info@werft.de', 'info@werft.de', 'I'],
    [{ first_name: null, last_name: null, email: null }, 'Ohne Namen', '(ohne Namen)', 'ON'],
    [{ first_name: 'östen', last_name: 'ßmann von Hof', email: null }, 'östen ßmann von Hof', 'östen ßmann von Hof', 'ÖSS'],
  ])('%o → card "%s", title "%s", initials %s', (c, card, title, letters) => {
    expect(cardName(c)).toBe(card);
    expect(detailTitle(c)).toBe(title);
    // "ß" has no single upper-case letter: it becomes "SS"; initials take two words only.
    expect(initials(cardName(c))).toBe(letters);
  });
});

describe('addresses', () => {
  it.each([
    [{ street: 'Hafenstraße 1', zip: '28195', city: 'Bremen', country: 'Deutschland' }, 'Hafenstraße 1 28195 Bremen, Deutschland'],
    [{ city: ' Bremen ' }, 'Bremen'],
    [{ country: 'Österreich' }, 'Österreich'],
    [{ street: ' ', zip: '', city: '' }, ''],
    [null, ''],
  ])('%o reads "%s"', (a, line) => {
    expect(addressLine(a)).toBe(line);
  });

  it('keeps only keys with a value, so that an empty address is {}', () => {
    expect(cleanAddress({ street: '  ', zip: '', city: ' Bremen ', country: '' })).toEqual({ city: 'Bremen' });
    expect(cleanAddress({ street: ' ', zip: '', city: '', country: '' })).toEqual({});
  });
});

describe('duplicates', () => {
  const list = [
    contact('1', { email: 'Anna@Werft.de ' }),
    contact('2', { email: ' anna@werft.de' }),
    contact('3', { email: 'bert@werft.de' }),
    contact('4', { email: '' }),
    contact('5', { email: null }),
  ];

  it('marks addresses that differ only in case and blanks; empty ones never', () => {
    expect([...duplicateEmails(list)]).toEqual(['anna@werft.de']);
  });

  it('finds another contact with the typed address, not the contact itself', () => {
    expect(duplicateOf('ANNA@werft.de', '1', list)?.id).toBe('2');
    expect(duplicateOf('bert@werft.de', '3', list)).toBeNull();
    expect(duplicateOf('  ', null, list)).toBeNull();
  });
});

describe('sort orders', () => {
  const people = [
    contact('zoe', { first_name: 'Zoë', last_name: 'zander', created_at: '2026-03-01T00:00:00.000Z' }),
    contact('oe', { first_name: 'Otto', last_name: 'Öztürk', created_at: '2026-01-01T00:00:00.000Z', companies: { name: 'Ölmühle' } }),
    contact('o', { first_name: 'Olga', last_name: 'Ostermann', companies: { name: 'ostwind' } }),
    contact('ss', { first_name: 'Sven', last_name: 'Strauß', companies: { name: 'Straße & Co' } }),
    contact('s', { first_name: 'Sven', last_name: 'Strauss' }),
    contact('ae', { first_name: 'Ärne', last_name: 'Abel', companies: { name: 'Äpfel AG' } }),
    contact('mail', { email: 'Muster@x.de', created_at: '2026-02-01T00:00:00.000Z' }),
    contact('none', { created_at: '2026-04-01T00:00:00.000Z' }),
    contact('u', { first_name: 'Uwe', last_name: 'über' }),
    contact('ub', { first_name: 'Udo', last_name: 'Ubbens', companies: { name: 'Zeta' } }),
  ];
  const ids = (order: 'name' | 'company' | 'recent') => sortContacts(people, order).map((c) => c.id);

  it('name: umlauts beside their base letter, ß beside ss, case ignored, e-mail next, nameless last', () => {
    expect(ids('name')).toEqual(['ae', 'mail', 'o', 'oe', 's', 'ss', 'ub', 'u', 'zoe', 'none']);
  });

  it('company: German order, contacts without a company last', () => {
    expect(ids('company').slice(0, 5)).toEqual(['ae', 'oe', 'o', 'ss', 'ub']);
    expect(new Set(ids('company').slice(5))).toEqual(new Set(['zoe', 's', 'mail', 'none', 'u']));
  });

  it('recent: newest first', () => {
    expect(ids('recent').slice(0, 3)).toEqual(['none', 'zoe', 'mail']);
  });
});

describe('birthday line', () => {
  it.each([
    ['1980-05-03', '2026-05-02', '3. Mai 1980 · 45 Jahre'],
    ['1980-05-03', '2026-05-03', '3. Mai 1980 · 46 Jahre · heute!'],
    ['1980-05-03', '2026-12-31', '3. Mai 1980 · 46 Jahre'],
    // Born on 29 February: in other years the age counts from 1 March.
    ['2000-02-29', '2026-02-28', '29. Februar 2000 · 25 Jahre'],
    ['2000-02-29', '2026-03-01', '29. Februar 2000 · 26 Jahre'],
    ['2000-02-29', '2028-02-29', '29. Februar 2000 · 28 Jahre · heute!'],
  ])('%s on %s: %s', (birthday, today, line) => {
    expect(birthdayLine(birthday, d(today))).toBe(line);
  });

  it('no line for a missing or broken date', () => {
    expect(birthdayLine(null, d('2026-01-01'))).toBeNull();
    expect(birthdayLine('1980-02-30', d('2026-01-01'))).toBeNull();
  });
});

describe('the firm', () => {
  it('suggests names containing the text, at most 8, none when the one hit is the text', () => {
    const names = ['Muster GmbH', 'Muster AG', 'Hafen KG', ...Array.from({ length: 10 }, (_, i) => `Werft ${i}`)];
    expect(companySuggestions(names, 'muster')).toEqual(['Muster GmbH', 'Muster AG']);
    expect(companySuggestions(names, 'werft')).toHaveLength(8);
    expect(companySuggestions(names, 'hafen kg')).toEqual([]);
  });

  it('names what a deletion detaches, and leaves the first sentence out when nothing hangs on it', () => {
    expect(companyDeleteMessage({ contacts: 3, orders: 1, threads: 2 })).toBe(
      'Die Firma wird von 3 Kontakte, 1 Auftrag und 2 Mail-Verläufe gelöst (die bleiben erhalten). Aufträge und Rechnungen behalten ihre eingefrorenen Firmendaten. Wiederherstellbar.',
    );
    expect(companyDeleteMessage({ contacts: 0, orders: 0, threads: 0 })).toBe(
      'Aufträge und Rechnungen behalten ihre eingefrorenen Firmendaten. Wiederherstellbar.',
    );
  });

  it.each([
    ['werft.de', 'https://werft.de'],
    [' http://werft.de ', 'http://werft.de'],
    ['javascript:alert(1)', 'javascript:alert(1)'], // kept as typed: the link opener refuses it
  ])('website %s opens %s', (w, href) => {
    expect(websiteHref(w)).toBe(href);
  });
});

describe('customer files', () => {
  it.each([
    ['application/pdf', true],
    ['image/png', true],
    ['IMAGE/JPEG; charset=binary', true],
    ['image/svg+xml', false],
    ['text/html', false],
    ['application/zip', false],
    [null, false],
  ])('%s is previewed: %s', (mime, yes) => {
    expect(isPreviewable(mime)).toBe(yes);
  });
});
