import { describe, expect, it } from 'vitest';
import * as c from './vaultConstants';

// Golden: every stored vault depends on these values. A change here is never a fix.
describe('vault constants', () => {
  it('stay exactly what every stored vault was made with', () => {
    expect({ ...c }).toEqual({
      kCodeLabel: 'velkor/tresor/notfall-code/v1',
      kDeviceLabel: 'velkor/tresor/geraet/v1',
      kContentLabel: 'velkor/tresor/inhalt/v1',
      kArgon2Defaults: { m: 65536, t: 3, p: 1 },
      kPbkdf2: { hash: 'SHA-256', iterations: 210_000, bytes: 64 },
      kKeyPairBytes: 64,
      kSaltBytes: 16,
      kPrfSaltBytes: 32,
      kMasterKeyBytes: 32,
      kIvBytes: 12,
      kCodeCount: 10,
      kCrockford: '0123456789ABCDEFGHJKMNPQRSTVWXYZ',
    });
    expect(new Set([c.kCodeLabel, c.kDeviceLabel, c.kContentLabel]).size).toBe(3);
  });
});
