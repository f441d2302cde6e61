import { IDBFactory } from 'fake-indexeddb';
import { describe, expect, it } from 'vitest';
import { createSessionStore, type SessionStoreDeps } from './sessionStore';

function memoryStorage(entries: Record<string, string> = {}) {
  const m = new Map(Object.entries(entries));
  return {
    getItem: (k: string) => m.get(k) ?? null,
    removeItem: (k: string) => void m.delete(k),
    has: (k: string) => m.has(k),
  };
}

function deps(over: Partial<SessionStoreDeps> = {}): SessionStoreDeps {
  return {
    indexedDB: new IDBFactory(),
    localStorage: memoryStorage(),
    subtle: crypto.subtle,
    randomBytes: (n) => crypto.getRandomValues(new Uint8Array(n)),
    ...over,
  };
}

async function rawRecord(factory: IDBFactory, store: string, key: string): Promise<unknown> {
  const db = await new Promise<IDBDatabase>((resolve, reject) => {
    const r = factory.open('vk-sitzung', 1);
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
  return new Promise((resolve) => {
    const r = db.transaction(store).objectStore(store).get(key);
    r.onsuccess = () => resolve(r.result);
  });
}

describe('session store', () => {
  it('keeps values encrypted with a non-extractable key, a fresh iv per write, readable by the next page', async () => {
    const d = deps();
    const store = createSessionStore(d);
    await store.setItem('sb-auth-token', '{"access_token":"geheim-1"}');
    const first = (await rawRecord(d.indexedDB!, 'daten', 'sb-auth-token')) as { iv: Uint8Array; blob: ArrayBuffer };
    await store.setItem('sb-auth-token', '{"access_token":"geheim-1"}');
    const second = (await rawRecord(d.indexedDB!, 'daten', 'sb-auth-token')) as { iv: Uint8Array; blob: ArrayBuffer };
    expect(first.iv).toHaveLength(12);
    expect([...first.iv]).not.toEqual([...second.iv]);
    expect(new TextDecoder().decode(first.blob)).not.toContain('geheim-1');
    const key = (await rawRecord(d.indexedDB!, 'schluessel', 'aes-gcm-v1')) as CryptoKey;
    expect([key.extractable, key.algorithm]).toEqual([false, { name: 'AES-GCM', length: 256 }]);

    expect(await createSessionStore(d).getItem('sb-auth-token')).toBe('{"access_token":"geheim-1"}');
    await store.removeItem('sb-auth-token');
    expect(await createSessionStore(d).getItem('sb-auth-token')).toBeNull();
  });

  it('moves a value from local storage into the database', async () => {
    const local = memoryStorage({ 'sb-auth-token': 'alt' });
    const d = deps({ localStorage: local });
    expect(await createSessionStore(d).getItem('sb-auth-token')).toBe('alt');
    expect(local.has('sb-auth-token')).toBe(false);
    expect(await createSessionStore(d).getItem('sb-auth-token')).toBe('alt');
  });

  it.each([
    ['without IndexedDB', { indexedDB: null }],
    ['when encrypting fails', { subtle: { ...crypto.subtle, generateKey: () => Promise.reject(new Error('nein')) } as unknown as SubtleCrypto }],
  ])('%s keeps the value for this page only, never in local storage', async (_, over) => {
    const d = deps(over);
    const store = createSessionStore(d);
    await store.setItem('sb-auth-token', 'nur-hier');
    expect(await store.getItem('sb-auth-token')).toBe('nur-hier');
    expect(await createSessionStore(deps({ ...over, indexedDB: d.indexedDB })).getItem('sb-auth-token')).toBeNull();
    await store.removeItem('sb-auth-token');
    expect(await store.getItem('sb-auth-token')).toBeNull();
  });
});
