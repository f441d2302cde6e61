import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { heldKey, holdKey } from './keyStore';
import * as api from './vaultApi';
import { decryptText, encryptText, lock, onRefusedData } from './vaultOps';

async function someKey(): Promise<CryptoKey> {
  return crypto.subtle.importKey('raw', new Uint8Array(32).fill(3), 'AES-GCM', false, ['encrypt', 'decrypt']);
}

beforeEach(async () => holdKey(await someKey()));
afterEach(() => vi.restoreAllMocks());

describe('refused data and locking', () => {
  it.each([
    [{ code: '42501', message: 'tresor_zwang: Der Tresor ist zu.' }],
    [{ code: '42501', message: 'Tresor gesperrt' }],
    [{ message: 'tresor_zwang: Der Tresor ist zu.', status: 403 }],
  ] as object[][])('locks at once on the vault refusal %j without asking the server', async (error) => {
    const ask = vi.spyOn(api, 'isOpenOnServer');
    expect(await onRefusedData(error)).toBe(true);
    expect(heldKey()).toBeNull();
    expect(ask).not.toHaveBeenCalled();
  });

  it('asks tresor_offen on another 42501 and locks only when it answers false', async () => {
    const ask = vi.spyOn(api, 'isOpenOnServer').mockResolvedValueOnce(true).mockResolvedValueOnce(false);
    const refusal = { code: '42501', message: 'Keine Berechtigung.' };
    expect(await onRefusedData(refusal)).toBe(false);
    expect(heldKey()).not.toBeNull();
    expect(await onRefusedData(refusal)).toBe(true);
    expect(heldKey()).toBeNull();
    expect(ask).toHaveBeenCalledTimes(2);
    expect(await onRefusedData({ code: '23505', message: 'duplicate' })).toBe(false);
  });

  it('drops the key before the server hears of the lock', async () => {
    let keyDuringCall: CryptoKey | null | undefined;
    vi.spyOn(api, 'lockHere').mockImplementation(async () => {
      keyDuringCall = heldKey();
      return true;
    });
    await lock();
    expect(keyDuringCall).toBeNull();
  });

  it('encrypts only while open and decrypts to nothing, never an error, when it cannot', async () => {
    const sealed = await encryptText('Zugangsdaten');
    expect(await decryptText(sealed)).toBe('Zugangsdaten');
    expect(await decryptText('kaputt')).toBeNull();
    vi.spyOn(api, 'lockHere').mockResolvedValue(true);
    await lock();
    expect(await decryptText(sealed)).toBeNull();
    await expect(encryptText('x')).rejects.toThrow('Der Tresor ist zu.');
  });
});
