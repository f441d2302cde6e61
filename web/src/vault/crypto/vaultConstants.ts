// The vault's fixed values. Every stored vault was made with them: changing one makes
// every wrapped key unreadable for good, so vaultConstants.test.ts pins them.

/** HKDF info labels (ASCII); distinct from each other. */
export const kCodeLabel = 'velkor/tresor/notfall-code/v1';
export const kDeviceLabel = 'velkor/tresor/geraet/v1';
export const kContentLabel = 'velkor/tresor/inhalt/v1';

/** Argon2id of the master password: memory in KiB, iterations, parallelism. */
export const kArgon2Defaults = { m: 65536, t: 3, p: 1 } as const;
/** A stored kdf other than "argon2id" (an older vault): PBKDF2 with SHA-256. */
export const kPbkdf2 = { hash: 'SHA-256', iterations: 210_000, bytes: 64 } as const;

export const kKeyPairBytes = 64;
export const kSaltBytes = 16;
export const kPrfSaltBytes = 32;
export const kMasterKeyBytes = 32;
export const kIvBytes = 12;
export const kCodeCount = 10;
/** Emergency codes: 20 random bytes, each mapped into this alphabet by its value modulo 32. */
export const kCrockford = '0123456789ABCDEFGHJKMNPQRSTVWXYZ';
