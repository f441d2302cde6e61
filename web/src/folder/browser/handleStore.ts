// The picked folder's handle, kept in IndexedDB (database `vedizedaze`, version 1,
// store `ordner`, key `tam-wurzel`) so that the choice survives a reload.
import type { DirectoryHandleLike } from './browserIndex';

const kDb = 'vedizedaze';
const kStore = 'ordner';
const kKey = 'tam-wurzel';

function openDb(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      request = indexedDB.open(kDb, 1);
    } catch {
      reject(new Error('Der lokale Speicher liess sich nicht öffnen.'));
      return;
    }
    request.onupgradeneeded = () => request.result.createObjectStore(kStore);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(new Error('Der lokale Speicher liess sich nicht öffnen.'));
  });
}

function run<T>(mode: IDBTransactionMode, act: (store: IDBObjectStore) => IDBRequest, failure: string): Promise<T> {
  return openDb().then(
    (db) =>
      new Promise<T>((resolve, reject) => {
        try {
          const request = act(db.transaction(kStore, mode).objectStore(kStore));
          request.onsuccess = () => resolve(request.result as T);
          request.onerror = () => reject(new Error(failure));
        } catch {
          reject(new Error(failure));
        } finally {
          db.close();
        }
      }),
  );
}

export function loadHandle(): Promise<DirectoryHandleLike | undefined> {
  return run('readonly', (s) => s.get(kKey), 'Der lokale Speicher liess sich nicht öffnen.');
}

export function saveHandle(handle: DirectoryHandleLike): Promise<void> {
  return run('readwrite', (s) => s.put(handle, kKey), 'Der Ordner liess sich nicht merken.');
}

export function deleteHandle(): Promise<void> {
  return run('readwrite', (s) => s.delete(kKey), 'Der Ordner liess sich nicht merken.');
}
