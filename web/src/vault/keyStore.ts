// The content key in page memory: the key or nothing. A reload loses it, which is the
// point. Listeners learn of every change (the lock screen, the auto-close).
type Listener = () => void;

let contentKey: CryptoKey | null = null;
const listeners = new Set<Listener>();

export function heldKey(): CryptoKey | null {
  return contentKey;
}

export function holdKey(key: CryptoKey): void {
  contentKey = key;
  listeners.forEach((l) => l());
}

/** Drops the key at once; nothing can be decrypted afterwards. */
export function dropKey(): void {
  if (contentKey === null) return;
  contentKey = null;
  listeners.forEach((l) => l());
}

export function subscribeKey(listener: Listener): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
