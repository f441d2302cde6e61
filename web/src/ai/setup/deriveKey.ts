// Keys from labels, as the server makes them (common/cases/derive_key.json drives both).

/** Lower case, umlauts spelled out, runs of other characters one "_", trimmed "_", "x" before a digit, ≤ 39 characters. */
export function deriveKey(label: string): string {
  let key = label
    .toLowerCase()
    .replace(/ä/g, 'ae')
    .replace(/ö/g, 'oe')
    .replace(/ü/g, 'ue')
    .replace(/ß/g, 'ss')
    .replace(/[^a-z0-9]+/g, '_')
    .replace(/^_+|_+$/g, '');
  if (/^\d/.test(key)) key = 'x' + key;
  return key.slice(0, 39);
}
