import { describe, expect, it } from 'vitest';
import { ageText, ageTone, autoBuildDelay, entriesText, gateToolCommand, remainingIsShort, remainingText } from './folderTexts';

const now = Date.UTC(2026, 2, 1, 12, 0, 0);
const nowS = now / 1000;

describe('folder texts', () => {
  it.each<[number | null, string, boolean]>([
    [null, 'noch 0 Min.', true],
    [29, 'noch 29 Min.', true],
    [30, 'noch 30 Min.', false],
    [59, 'noch 59 Min.', false],
    [60, 'noch 1 Std. 0 Min.', false],
    [185, 'noch 3 Std. 5 Min.', false],
  ])('remaining %s minutes', (rest, text, short) => {
    expect(remainingText(rest)).toBe(text);
    expect(remainingIsShort(rest)).toBe(short);
  });

  it.each<[number | null, string, string]>([
    [null, 'nicht gemessen', 'muted'],
    [nowS - 59, 'gerade eben', 'success'],
    [nowS + 5, 'gerade eben', 'success'],
    [nowS - 60, 'vor 1 Min.', 'success'],
    [nowS - 3599, 'vor 59 Min.', 'success'],
    [nowS - 3600, 'vor 1 Std.', 'success'],
    [nowS - 86_399, 'vor 23 Std.', 'success'],
    [nowS - 86_400, 'vor 1 Tg.', 'warning'],
    [nowS - 7 * 86_400, 'vor 7 Tg.', 'danger'],
    [nowS - 29 * 86_400, 'vor 29 Tg.', 'danger'],
  ])('age of %s', (built, text, tone) => {
    expect(ageText(built, now)).toBe(text);
    expect(ageTone(built, now)).toBe(tone);
  });

  it('shows an old index with its date and time', () => {
    const built = Date.UTC(2026, 0, 5, 9, 7) / 1000;
    expect(ageText(built, now)).toMatch(/^05\.01\.26, \d\d:07$/);
  });

  it('counts entries in words', () => {
    expect(entriesText(1)).toBe('1 Eintrag');
    expect(entriesText(0)).toBe('0 Einträge');
    expect(entriesText(12345)).toBe('12.345 Einträge');
  });

  it.each<[string | null, string]>([
    ['/home/eva/Meine Ablage/TAM', 'node "/home/eva/Meine Ablage/TAM/00-ZENTRALE/werkzeuge/schleuse.mjs" auf'],
    ['G:\\Meine Ablage\\TAM\\', 'node "G:\\Meine Ablage\\TAM\\00-ZENTRALE\\werkzeuge\\schleuse.mjs" auf'],
    [null, 'node 00-ZENTRALE/werkzeuge/schleuse.mjs auf'],
  ])('gate tool for %s', (root, line) => {
    expect(gateToolCommand(root)).toBe(line);
  });

  it('backs off after failed builds and then stops', () => {
    expect([0, 1, 2, 3, 4, 10].map(autoBuildDelay)).toEqual([0, 2000, 4000, 8000, null, null]);
  });
});
