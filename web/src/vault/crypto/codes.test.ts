import { describe, expect, it } from 'vitest';
import { codeFromBytes, newCode, normalizeCode } from './codes';

describe('emergency codes', () => {
  it('map each byte by its value modulo 32 into four groups of five', () => {
    const bytes = Uint8Array.from({ length: 20 }, (_, i) => i * 13 + 200);
    // 200 % 32 = 8 → "8", 213 % 32 = 21 → "N" (no I, L, O, U), 226 % 32 = 2, 239 % 32 = 15 → "F", …
    expect(codeFromBytes(bytes)).toBe('8N2FW-9P3GX-AQ4HY-BR5JZ');
    expect(codeFromBytes(new Uint8Array(20).fill(255))).toBe('ZZZZZ-ZZZZZ-ZZZZZ-ZZZZZ');
    expect(() => codeFromBytes(new Uint8Array(19))).toThrow();
    expect(newCode()).toMatch(/^[0-9A-HJKMNP-TV-Z]{5}(-[0-9A-HJKMNP-TV-Z]{5}){3}$/);
  });

  it.each([
    ['ABCDE-FGHJK-MNPQR-STVWX', 'ABCDEFGHJKMNPQRSTVWX'],
    ['abcde fghjk mnpqr stvwx', 'ABCDEFGHJKMNPQRSTVWX'],
    ['  abcde-fghjk\tmnpqr_stvwx.\n', 'ABCDEFGHJKMNPQRSTVWX'],
    ['0o1l-', '0O1L'],
    ['', ''],
  ])('normalises %j to %j', (typed, normal) => {
    expect(normalizeCode(typed)).toBe(normal);
  });
});
