import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import argonCases from '../../../../common/cases/vault_argon2id.json';
import { fromBase64, fromHex, toBase64, toHex, utf8 } from './bytes';
import { argon2id, contentKeyOf, hkdf512, openWith, sealWith, splitKeyPair, unwrapMasterKey, verifierOf, wrapMasterKey } from './keys';
import wrapFixture from './wrapFormat.fixture.json';

// RFC 5869 Appendix A, the SHA-256 cases, cut to their stated lengths (we derive 64 bytes).
const kRfc5869 = [
  {
    ikm: '0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b',
    salt: '000102030405060708090a0b0c',
    info: 'f0f1f2f3f4f5f6f7f8f9',
    okm: '3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865',
  },
  {
    ikm: '0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b',
    salt: '',
    info: '',
    okm: '8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8',
  },
];

describe('key material', () => {
  it.each(kRfc5869)('HKDF-SHA-256 matches RFC 5869 ($okm)', async ({ ikm, salt, info, okm }) => {
    // The labels are ASCII, so the test passes the info bytes as Latin-1 text of the same bytes.
    const infoText = String.fromCharCode(...fromHex(info));
    const key = await crypto.subtle.importKey('raw', fromHex(ikm), 'HKDF', false, ['deriveBits']);
    const bits = await crypto.subtle.deriveBits({ name: 'HKDF', hash: 'SHA-256', salt: fromHex(salt), info: fromHex(info) }, key, okm.length * 4);
    expect(toHex(new Uint8Array(bits))).toBe(okm);
    if (/^[\x20-\x7e]*$/.test(infoText)) expect(toHex(await hkdf512(fromHex(ikm), fromHex(salt), infoText)).slice(0, okm.length)).toBe(okm);
  });

  it('splits 64 bytes into authKey and wrapKey and verifies the base64 text of authKey', async () => {
    const bytes = Uint8Array.from({ length: 64 }, (_, i) => i);
    const pair = splitKeyPair(bytes);
    expect(Array.from(pair.authKey)).toEqual(Array.from(bytes.slice(0, 32)));
    expect(Array.from(pair.wrapKey)).toEqual(Array.from(bytes.slice(32)));
    expect(() => splitKeyPair(new Uint8Array(63))).toThrow();
    // sha256("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=")
    const text = toBase64(pair.authKey);
    expect(text).toBe('AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=');
    const expected = toHex(new Uint8Array(await crypto.subtle.digest('SHA-256', utf8(text))));
    expect(await verifierOf(pair.authKey)).toBe(expected);
    expect(expected).toMatch(/^[0-9a-f]{64}$/);
  });

  it.each(argonCases.cases)('Argon2id of "$passwort" matches the reference implementation', async (c) => {
    const out = await argon2id(c.passwort, fromBase64(c.salt_base64), { m: argonCases.m, t: argonCases.t, p: argonCases.p });
    expect(toHex(out)).toBe(c.hash_hex);
  }, 60_000);

  it('unwraps what the independent script wrapped, and the script unwraps ours', async () => {
    const wrapKey = fromBase64(wrapFixture.wrap_key);
    for (const w of wrapFixture.wrapped) expect(toBase64(await unwrapMasterKey(w.umhuellter_mk, wrapKey))).toBe(wrapFixture.master_key);
    await expect(unwrapMasterKey(wrapFixture.wrapped[0]!.umhuellter_mk, new Uint8Array(32))).rejects.toThrow();

    const ours = await wrapMasterKey(fromBase64(wrapFixture.master_key), wrapKey);
    expect(fromBase64(ours).length).toBe(12 + 32 + 16);
    const script = join(process.cwd(), 'src/vault/crypto/wrapFormat.fixture.py');
    const back = execFileSync('/usr/bin/python3', [script, '--unwrap', wrapFixture.wrap_key, ours], { encoding: 'utf8' }).trim();
    expect(back).toBe(wrapFixture.master_key);
    expect(readFileSync(script, 'utf8')).toContain('AESGCM');
  });

  it('encrypts text under the content key with a fresh IV each time', async () => {
    const key = await contentKeyOf(new Uint8Array(32).fill(7));
    expect(key.extractable).toBe(false);
    const a = await sealWith(key, utf8('Geheimnis äöü'));
    const b = await sealWith(key, utf8('Geheimnis äöü'));
    expect(a).not.toBe(b);
    expect(new TextDecoder().decode(await openWith(key, a))).toBe('Geheimnis äöü');
    const other = await contentKeyOf(new Uint8Array(32).fill(8));
    await expect(openWith(other, a)).rejects.toThrow();
  });
});
