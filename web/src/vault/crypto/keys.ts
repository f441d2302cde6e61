// Key material of the vault, all in the page (format: docs/formats/vault-keys.md): key pairs from the master password
// (Argon2id, libsodium loaded on first use), from codes and device secrets (HKDF), the
// verifier the server compares, the wrapped master key and the content key.
import { buf, fromBase64, randomBytes, toBase64, toHex, utf8 } from './bytes';
import { kArgon2Defaults, kContentLabel, kIvBytes, kKeyPairBytes, kPbkdf2 } from './vaultConstants';

export interface KeyPair {
  /** Bytes 0–31: proves the secret to the server (as its verifier). */
  authKey: Uint8Array;
  /** Bytes 32–63: wraps the master key; never leaves the page. */
  wrapKey: Uint8Array;
}

export interface KdfParams {
  m: number;
  t: number;
  p: number;
}

export function splitKeyPair(bytes: Uint8Array): KeyPair {
  if (bytes.length !== kKeyPairBytes) throw new Error('Ein Schlüsselpaar hat 64 Bytes.');
  return { authKey: bytes.slice(0, 32), wrapKey: bytes.slice(32, 64) };
}

/** Argon2id over the UTF-8 password (m in KiB). libsodium's sumo build is the only one with it. */
export async function argon2id(password: string, salt: Uint8Array, params: KdfParams = kArgon2Defaults): Promise<Uint8Array> {
  if (params.p !== 1) throw new Error('Argon2id mit mehr als einem Strang kann diese Seite nicht ableiten.');
  const { default: sodium } = await import('libsodium-wrappers-sumo');
  await sodium.ready;
  return sodium.crypto_pwhash(kKeyPairBytes, password, new Uint8Array(salt), params.t, params.m * 1024, sodium.crypto_pwhash_ALG_ARGON2ID13);
}

export async function pbkdf2(password: string, salt: Uint8Array): Promise<Uint8Array> {
  const key = await crypto.subtle.importKey('raw', utf8(password), 'PBKDF2', false, ['deriveBits']);
  const bits = await crypto.subtle.deriveBits(
    { name: 'PBKDF2', hash: kPbkdf2.hash, salt: buf(salt), iterations: kPbkdf2.iterations },
    key,
    kPbkdf2.bytes * 8,
  );
  return new Uint8Array(bits);
}

/** HKDF-SHA-256 with 512 bits of output. */
export async function hkdf512(input: Uint8Array, salt: Uint8Array, label: string): Promise<Uint8Array> {
  const key = await crypto.subtle.importKey('raw', buf(input), 'HKDF', false, ['deriveBits']);
  const bits = await crypto.subtle.deriveBits({ name: 'HKDF', hash: 'SHA-256', salt: buf(salt), info: utf8(label) }, key, 512);
  return new Uint8Array(bits);
}

/** The master password's key pair with the vault's stored kdf and parameters. */
export async function passwordKeyPair(password: string, salt: Uint8Array, kdf: string, params: KdfParams): Promise<KeyPair> {
  return splitKeyPair(kdf === 'argon2id' ? await argon2id(password, salt, params) : await pbkdf2(password, salt));
}

/** Lower-case hex SHA-256 of the base64 text of authKey. */
export async function verifierOf(authKey: Uint8Array): Promise<string> {
  return toHex(new Uint8Array(await crypto.subtle.digest('SHA-256', utf8(toBase64(authKey)))));
}

async function aesKey(raw: Uint8Array, usages: KeyUsage[]): Promise<CryptoKey> {
  return crypto.subtle.importKey('raw', buf(raw), 'AES-GCM', false, usages);
}

/** base64(IV ‖ AES-256-GCM ciphertext with tag) of the master key under wrapKey. */
export async function wrapMasterKey(masterKey: Uint8Array, wrapKey: Uint8Array): Promise<string> {
  return sealWith(await aesKey(wrapKey, ['encrypt']), masterKey);
}

/** Throws when the wrapped key does not open with this wrapKey. */
export async function unwrapMasterKey(wrapped: string, wrapKey: Uint8Array): Promise<Uint8Array> {
  return openWith(await aesKey(wrapKey, ['decrypt']), wrapped);
}

export async function sealWith(key: CryptoKey, plain: Uint8Array): Promise<string> {
  const iv = randomBytes(kIvBytes);
  const sealed = new Uint8Array(await crypto.subtle.encrypt({ name: 'AES-GCM', iv }, key, buf(plain)));
  const out = new Uint8Array(iv.length + sealed.length);
  out.set(iv);
  out.set(sealed, iv.length);
  return toBase64(out);
}

export async function openWith(key: CryptoKey, sealed: string): Promise<Uint8Array> {
  const all = fromBase64(sealed);
  if (all.length < kIvBytes + 16) throw new Error('Zu kurz für verschlüsselte Daten.');
  const plain = await crypto.subtle.decrypt({ name: 'AES-GCM', iv: all.slice(0, kIvBytes) }, key, all.slice(kIvBytes));
  return new Uint8Array(plain);
}

/** The content key: HKDF of the master key (salt 32 zero bytes), a non-extractable AES-GCM key. */
export async function contentKeyOf(masterKey: Uint8Array): Promise<CryptoKey> {
  const material = await crypto.subtle.importKey('raw', buf(masterKey), 'HKDF', false, ['deriveKey']);
  return crypto.subtle.deriveKey(
    { name: 'HKDF', hash: 'SHA-256', salt: new Uint8Array(32), info: utf8(kContentLabel) },
    material,
    { name: 'AES-GCM', length: 256 },
    false,
    ['encrypt', 'decrypt'],
  );
}
