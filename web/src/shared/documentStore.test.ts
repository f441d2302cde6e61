import { describe, expect, it } from 'vitest';
import { formatFileSize, safeFileName, storageKey } from './documentStore';

describe('document store names', () => {
  it.each([
    ['Rechnung März 2026.pdf', 'Rechnung_Marz_2026.pdf'],
    ['Größe & Maß (final).PNG', 'Gro_e___Ma___final_.PNG'],
    ['../../etc/passwd', '.._.._etc_passwd'],
    ['x'.repeat(120) + '.pdf', 'x'.repeat(100)],
  ])('%s → %s', (name, safe) => {
    expect(safeFileName(name)).toBe(safe);
  });

  it('keys start with the area and eight random characters', () => {
    expect(storageKey('area-1', 'Übersicht.pdf', '1234abcd-0000-4000-8000-000000000000')).toBe('area-1/1234abcd-Ubersicht.pdf');
  });

  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1536, '1,5 KB'],
    [2 * 1024 * 1024, '2 MB'],
    [null, '—'],
  ])('%s bytes read %s', (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text);
  });
});
