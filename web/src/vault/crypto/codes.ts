// Emergency codes: 20 random bytes, each mapped into Crockford's Base32 alphabet by its
// value modulo 32, shown as four groups of five. Typed codes keep only letters and
// digits, upper-cased, so "abcde fghjk …" opens like "ABCDE-FGHJK-…".
import { randomBytes } from './bytes';
import { kCrockford } from './vaultConstants';

export function codeFromBytes(bytes: Uint8Array): string {
  if (bytes.length !== 20) throw new Error('Ein Notfall-Code entsteht aus 20 Bytes.');
  const chars = Array.from(bytes, (b) => kCrockford[b % 32]).join('');
  return [0, 5, 10, 15].map((i) => chars.slice(i, i + 5)).join('-');
}

export const newCode = (): string => codeFromBytes(randomBytes(20));

export function normalizeCode(typed: string): string {
  return typed.replace(/[^\p{L}\p{N}]/gu, '').toUpperCase();
}
