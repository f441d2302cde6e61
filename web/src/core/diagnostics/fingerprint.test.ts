import { describe, expect, it } from 'vitest';
import shared from '../../../../common/cases/error_fingerprint.json';
import { fingerprint } from './fingerprint';

const fp = (text: string) => fingerprint('web', 'abfrage:rechnungen', text);

describe('fingerprint', () => {
  it.each([
    ['UUIDs in any case become <id>', 'Zeile 0b9e4c1a-6f7d-4e2b-9a3c-1d2e3f4a5b6c fehlt', 'Zeile <id> fehlt'],
    ['upper-case UUID', 'ID 0B9E4C1A-6F7D-4E2B-9A3C-1D2E3F4A5B6C', 'ID <id>'],
    ['ISO date-time with zone becomes <zeit>', 'Sperre bis 2026-12-14T08:15:00.123Z', 'Sperre bis <zeit>'],
    ['date and time with a blank, offset zone', 'ab 2026-12-14 08:15:00+01:00 gesperrt', 'ab <zeit> gesperrt'],
    ['date-time without seconds', 'um 2026-12-14T08:15 fällig', 'um <zeit> fällig'],
    ['a date without time is not a date-time: its numbers become <n>', 'Frist 2026-12-14 verpasst', 'Frist <n>-<n>-<n> verpasst'],
    ['numbers become <n>, decimals keep their point', 'Rechnung 4711 über 12.50 fehlt', 'Rechnung <n> über <n>.<n> fehlt'],
    ['digits inside words become <n> too', 'Zeile12 in chunk-3a9f', 'Zeile<n> in chunk-<n>a<n>f'],
    ['double-quoted parts up to 80 characters', 'relation "rechnungen_2026" does not exist', 'relation "…" does not exist'],
    ['single-quoted parts up to 80 characters', "Spalte 'kunde_id' fehlt", "Spalte '…' fehlt"],
    ['a quoted part longer than 80 characters stays (numbers inside still go)', `Wert "${'a'.repeat(81)}"`, `Wert "${'a'.repeat(81)}"`],
    ['quotes do not span lines', 'a "b\nc" d', 'a "b\nc" d'],
  ])('%s', (_, text, normalised) => {
    expect(fp(text)).toBe(`web|abfrage:rechnungen|${normalised}`);
  });

  it('two errors differing only in a number share one fingerprint', () => {
    expect(fp('Rechnung 4711 fehlt')).toBe(fp('Rechnung 4712 fehlt'));
    expect(fp('Rechnung 4711 fehlt')).not.toBe(fingerprint('web', 'abfrage:angebote', 'Rechnung 4711 fehlt'));
  });

  it('is trimmed and cut to 160 characters after the normalising', () => {
    const long = fingerprint('web', 'fenster', `${'x'.repeat(200)}  `);
    expect(long).toHaveLength(160);
    expect(long.startsWith('web|fenster|xxx')).toBe(true);
    expect(fingerprint('web', 'promise', 'kaputt   ')).toBe('web|promise|kaputt');
    // 150 UUIDs would be far longer than 160 before the normalising; the cut comes last.
    expect(fingerprint('web', 'p', Array(3).fill('0b9e4c1a-6f7d-4e2b-9a3c-1d2e3f4a5b6c').join(' '))).toBe(
      'web|p|<id> <id> <id>',
    );
  });
});

describe('fingerprint on the cases shared with the server', () => {
  it.each(shared.cases.map((c) => [c.name, c] as const))('%s', (_, c) => {
    expect(fingerprint(c.quelle, c.ort, c.text)).toBe(c.fingerabdruck);
  });
});
