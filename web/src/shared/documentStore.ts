// The document store's naming rules: every stored file lies in the bucket `documents`
// under "⟨area id⟩/⟨8 random characters⟩-⟨safe name⟩"; the first segment tells which
// installation holds it. Sizes are shown with base 1024.

export const kBucket = 'documents';
/** Uploads are cached an hour; signed read links live as long unless a caller says otherwise. */
export const kCacheSeconds = 3600;
export const kLinkSeconds = 3600;

/** The name made safe: base letters without accents, anything but a–z, A–Z, 0–9, ".", "_", "-" as "_", at most 100 characters. */
export function safeFileName(name: string): string {
  return name
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^a-zA-Z0-9._-]/g, '_')
    .slice(0, 100);
}

export function storageKey(areaId: string, fileName: string, uuid: string = crypto.randomUUID()): string {
  return `${areaId}/${uuid.slice(0, 8)}-${safeFileName(fileName)}`;
}

/** "512 B", "1,5 KB", "2 MB"; a missing size shows "—". */
export function formatFileSize(bytes: number | null | undefined): string {
  if (bytes === null || bytes === undefined || !Number.isFinite(bytes) || bytes < 0) return '—';
  const units = ['B', 'KB', 'MB', 'GB'];
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  const text = Number.isInteger(value) ? String(value) : value.toFixed(1).replace('.', ',');
  return `${text} ${units[unit]}`;
}
