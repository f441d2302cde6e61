// Sizes as the diagnostics print them. Pure.

/** B, KB, MB, GB, TB in steps of 1024; no decimal for bytes or values of 100 and more, else one. */
export function sizeText(bytes: number): string {
  const units = ['B', 'KB', 'MB', 'GB', 'TB'];
  let v = Math.max(0, bytes);
  let unit = 0;
  while (v >= 1024 && unit < units.length - 1) {
    v /= 1024;
    unit += 1;
  }
  const text = unit === 0 || v >= 100 ? Math.round(v).toString() : v.toFixed(1).replace('.', ',');
  return `${text} ${units[unit]}`;
}

/** The usage card's size: MB, from 1024 MB as GB with two decimals. */
export function usageSizeText(bytes: number): string {
  const mb = Math.max(0, bytes) / (1024 * 1024);
  if (mb >= 1024) return `${(mb / 1024).toFixed(2).replace('.', ',')} GB`;
  return `${mb.toFixed(mb >= 100 ? 0 : 1).replace('.', ',')} MB`;
}

export const kQuotaMb = 500;

export type UsageLevel = 'gut' | 'achtung' | 'voll';

/** Share of the 500 MB quota in whole percent and its colour level (75 % orange, 90 % red). */
export function usageLevel(bytes: number): { percent: number; level: UsageLevel } {
  // The level follows the exact share: 74,8 % is not yet orange though it prints as 75 %.
  const share = (Math.max(0, bytes) / (kQuotaMb * 1024 * 1024)) * 100;
  return { percent: Math.round(share), level: share >= 90 ? 'voll' : share >= 75 ? 'achtung' : 'gut' };
}
