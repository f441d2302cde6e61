import { describe, expect, it } from 'vitest';
import { checkLeak, rangeListsSuffix, sha1Hex } from './leakCheck';
import { passwordFailures, passwordStrength } from './passwordRules';

describe('passwordFailures', () => {
  it.each([
    ['Abcdefghi1x', [], []],
    ['', [], ['Mindestens 11 Zeichen (aktuell 0).', 'Mindestens ein Kleinbuchstabe.', 'Mindestens ein Großbuchstabe.', 'Mindestens eine Ziffer.']],
    ['ÄÖÜBERGRÖSSE7', [], ['Mindestens ein Kleinbuchstabe.']],
    ['übergröße-77', [], ['Mindestens ein Großbuchstabe.']],
    ['Sommerzeit-42', [], ['Das Muster ist zu bekannt — es steht in jeder Rateliste.']],
    ['123456Abcdefx', [], ['Das Muster ist zu bekannt — es steht in jeder Rateliste.']],
    ['Xyz-aaaaaa-17', [], ['Das Muster ist zu bekannt — es steht in jeder Rateliste.']],
    ['MeinPASSWORT-9', [], ['Das Muster ist zu bekannt — es steht in jeder Rateliste.']],
    ['xQwertz-Stuhl-9', [], ['Das Muster ist zu bekannt — es steht in jeder Rateliste.']],
    ['Mein-Sommer-42', [], []],
    ['Geheim', [], ['Mindestens 11 Zeichen (aktuell 6).', 'Mindestens eine Ziffer.', 'Das Muster ist zu bekannt — es steht in jeder Rateliste.']],
    ['Haus-Ines-2026', ['ines.inhaberin@firma.de', 'Ines Inhaberin'], ['„ines“ gehört zu deinem Konto und darf nicht im Passwort stehen.']],
    ['Haus-Ina-2026', ['ina.o@firma.de', 'Ina O'], []],
    ['FIRMA-Baum-2026', ['ines.inhaberin@firma.de'], ['„firma“ gehört zu deinem Konto und darf nicht im Passwort stehen.']],
    ['Inhaberin-Firma-7', ['ines.inhaberin@firma.de'], ['„inhaberin“ gehört zu deinem Konto und darf nicht im Passwort stehen.']],
  ])('%j with %j', (password, extra, expected) => {
    expect(passwordFailures(password, extra)).toEqual(expected);
  });
});

describe('passwordStrength', () => {
  it.each([
    ['', 0],
    ['abcdefghijk', 0],
    ['abcdefghijK', 1],
    ['abcdefghiK1', 2],
    ['abcdefghK1-', 3],
    ['abcdefghijklmnK1', 3],
    ['abcdefghijklmnopqrK1', 4],
    ['abcdefghijklmnopqrstuvwxyzK1-', 4],
  ])('%j is %i', (password, strength) => {
    expect(passwordStrength(password)).toBe(strength);
  });
});

describe('leak check', () => {
  it('sends only the first five characters of the upper-case SHA-1 with padding and matches the suffix', async () => {
    const hash = await sha1Hex('Abcdefghi1x');
    expect(hash).toMatch(/^[0-9A-F]{40}$/);
    const calls: [string, RequestInit | undefined][] = [];
    const fetcher = (async (url: string, init?: RequestInit) => {
      calls.push([url, init]);
      return new Response(`0018A45C4D1DEF81644B54AB7F969B88D65:0\r\n${hash.slice(5)}:3\r\n`);
    }) as typeof fetch;
    expect(await checkLeak('Abcdefghi1x', fetcher, 'https://range.test/')).toBe('leaked');
    expect(calls).toEqual([[`https://range.test/${hash.slice(0, 5)}`, { headers: { 'Add-Padding': 'true' } }]]);
  });

  it.each([
    ['a padded zero count', (s: string) => `${s}:0`],
    ['no such line', () => 'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA:5'],
  ])('%s is not leaked', (_, body) => {
    expect(rangeListsSuffix(body('B'.repeat(35)), 'B'.repeat(35))).toBe(false);
  });

  it.each([
    ['a thrown network error', () => Promise.reject(new TypeError('Failed to fetch'))],
    ['a 503', () => Promise.resolve(new Response('', { status: 503 }))],
  ])('%s leaves the password unchecked, not clean', async (_, fetcher) => {
    expect(await checkLeak('Abcdefghi1x', fetcher as unknown as typeof fetch, 'https://range.test/')).toBe('unchecked');
  });
});
