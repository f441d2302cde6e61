// Where the sign-in lives on this device: IndexedDB `vk-sitzung` (v1), each value
// AES-GCM encrypted with a key the page can use but never read out (`schluessel`,
// under `aes-gcm-v1`, not extractable); the values in `daten` as {iv, blob}. Values
// an older build left in local storage move in on first read.
// Where IndexedDB is missing or a write fails, the value stays in this page's memory
// only: tokens are never written to local storage in clear. A failed read is "no value".
// Shaped as the auth library's storage (async getItem/setItem/removeItem).

export interface SessionStorage {
  getItem(key: string): Promise<string | null>;
  setItem(key: string, value: string): Promise<void>;
  removeItem(key: string): Promise<void>;
}

export interface SessionStoreDeps {
  indexedDB: IDBFactory | null;
  localStorage: Pick<Storage, 'getItem' | 'removeItem'> | null;
  subtle: SubtleCrypto;
  randomBytes: (n: number) => Uint8Array<ArrayBuffer>;
}

const kDbName = 'vk-sitzung';
const kKeyName = 'aes-gcm-v1';

interface Sealed {
  iv: Uint8Array<ArrayBuffer>;
  blob: ArrayBuffer;
}

function request<T>(r: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error ?? new Error('IndexedDB'));
  });
}

function done(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error ?? new Error('IndexedDB'));
    tx.onabort = () => reject(tx.error ?? new Error('IndexedDB abgebrochen'));
  });
}

function openDb(factory: IDBFactory): Promise<IDBDatabase> {
  const open = factory.open(kDbName, 1);
  open.onupgradeneeded = () => {
    const db = open.result;
    if (!db.objectStoreNames.contains('schluessel')) db.createObjectStore('schluessel');
    if (!db.objectStoreNames.contains('daten')) db.createObjectStore('daten');
  };
  return request(open);
}

export function defaultSessionStoreDeps(): SessionStoreDeps {
  return {
    indexedDB: typeof indexedDB === 'undefined' ? null : indexedDB,
    localStorage: typeof localStorage === 'undefined' ? null : localStorage,
    subtle: crypto.subtle,
    randomBytes: (n) => crypto.getRandomValues(new Uint8Array(n)),
  };
}

export function createSessionStore(deps: SessionStoreDeps = defaultSessionStoreDeps()): SessionStorage {
  const memory = new Map<string, string>();
  let db: Promise<IDBDatabase> | null = null;
  let key: Promise<CryptoKey> | null = null;

  const database = () => (db ??= openDb(deps.indexedDB!));

  // One key per device; a second tab that made one at the same time uses the first.
  const cryptoKey = () =>
    (key ??= (async () => {
      const d = await database();
      const existing = await request(d.transaction('schluessel').objectStore('schluessel').get(kKeyName));
      if (existing) return existing as CryptoKey;
      const fresh = await deps.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
      const tx = d.transaction('schluessel', 'readwrite');
      const store = tx.objectStore('schluessel');
      const raced = await request(store.get(kKeyName));
      if (!raced) store.put(fresh, kKeyName);
      await done(tx);
      return (raced as CryptoKey | undefined) ?? fresh;
    })().catch((e: unknown) => {
      key = null;
      throw e;
    }));

  async function write(name: string, value: string): Promise<void> {
    const k = await cryptoKey();
    const iv = deps.randomBytes(12);
    const blob = await deps.subtle.encrypt({ name: 'AES-GCM', iv }, k, new TextEncoder().encode(value));
    const tx = (await database()).transaction('daten', 'readwrite');
    tx.objectStore('daten').put({ iv, blob } satisfies Sealed, name);
    await done(tx);
  }

  async function read(name: string): Promise<string | null> {
    const d = await database();
    const sealed = (await request(d.transaction('daten').objectStore('daten').get(name))) as Sealed | undefined;
    if (!sealed) return null;
    const k = await cryptoKey();
    return new TextDecoder().decode(await deps.subtle.decrypt({ name: 'AES-GCM', iv: sealed.iv }, k, sealed.blob));
  }

  function takeLegacy(name: string): string | null {
    try {
      const v = deps.localStorage?.getItem(name) ?? null;
      if (v !== null) deps.localStorage?.removeItem(name);
      return v;
    } catch {
      return null;
    }
  }

  return {
    async getItem(name) {
      if (memory.has(name)) return memory.get(name)!;
      if (!deps.indexedDB) {
        const legacy = takeLegacy(name);
        if (legacy !== null) memory.set(name, legacy);
        return legacy;
      }
      try {
        const stored = await read(name);
        if (stored !== null) return stored;
      } catch {
        return null;
      }
      const legacy = takeLegacy(name);
      if (legacy !== null) await this.setItem(name, legacy);
      return legacy;
    },

    async setItem(name, value) {
      if (deps.indexedDB) {
        try {
          await write(name, value);
          memory.delete(name);
          return;
        } catch {
          // kept for this page below
        }
      }
      memory.set(name, value);
    },

    async removeItem(name) {
      memory.delete(name);
      try {
        deps.localStorage?.removeItem(name);
      } catch {
        // nothing to remove there then
      }
      if (!deps.indexedDB) return;
      try {
        const tx = (await database()).transaction('daten', 'readwrite');
        tx.objectStore('daten').delete(name);
        await done(tx);
      } catch {
        // the value is unreadable without the key anyway
      }
    },
  };
}
