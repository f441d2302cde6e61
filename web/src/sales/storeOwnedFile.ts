// Stores a file in the document store and records it as a file of its owner (a
// contact, a document …). A failed record removes the uploaded object again, so no
// stored object is left without its row.
import type { AreaRow } from '@/core/company/rows';
import { clientForArea, clientForStorageKey } from '@/core/backend/clientRegistry';
import { BackendError } from '@/shared/backendError';
import { kBucket, kCacheSeconds, storageKey } from '@/shared/documentStore';

export interface FileOwner {
  entity_type: string;
  entity_id: string;
}

export async function storeOwnedFile(area: AreaRow, owner: FileOwner, file: Blob, name: string): Promise<void> {
  const key = storageKey(area.id, name);
  const store = clientForStorageKey(key).storage.from(kBucket);
  const type = file.type || 'application/octet-stream';
  const up = await store.upload(key, file, { cacheControl: String(kCacheSeconds), upsert: false, contentType: type });
  if (up.error) throw new BackendError({ message: up.error.message });
  const row = await clientForArea(area.id).from('files').insert({
    workspace_id: area.id,
    ...owner,
    name,
    storage_key: key,
    mime_type: type,
    size_bytes: file.size,
  });
  if (row.error) {
    await store.remove([key]);
    throw new BackendError(row.error);
  }
}
