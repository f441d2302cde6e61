// Numbers a report depends on are read strictly: a missing, empty or non-numeric field
// is an error that names the field, never a silent 0 in a sum. It is a fault of the
// data, so it goes to the error book like any other.
/** The field as a finite number; numeric texts ("12.5") count, as the backend sends numerics so. */
export function requireNumber(row: Record<string, unknown>, field: string): number {
  const v = row[field];
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  if (!Number.isFinite(n)) {
    throw new Error(`Feld „${field}“ fehlt oder ist keine Zahl (erhalten: ${v === undefined ? 'nichts' : JSON.stringify(v)}).`);
  }
  return n;
}
