// The free rectangle of a letterhead logo: what is kept of the picture, as shares
// trimmed from each edge, and the size of the PNG drawn from it (longest side at most
// 1200 px, never enlarged), so that a wide logo keeps its proportions.

export interface Trim {
  left: number; // 0 … 0.45 of the width
  right: number;
  top: number; // 0 … 0.45 of the height
  bottom: number;
}

export const kNoTrim: Trim = { left: 0, right: 0, top: 0, bottom: 0 };
export const kMaxTrim = 0.45;
const kLongest = 1200;

/** The kept rectangle in picture pixels. */
export function keptRect(width: number, height: number, trim: Trim) {
  const clamp = (v: number) => Math.min(kMaxTrim, Math.max(0, v));
  const x = Math.round(width * clamp(trim.left));
  const y = Math.round(height * clamp(trim.top));
  const w = Math.max(1, Math.round(width * (1 - clamp(trim.left) - clamp(trim.right))));
  const h = Math.max(1, Math.round(height * (1 - clamp(trim.top) - clamp(trim.bottom))));
  return { x, y, w, h };
}

/** The PNG's size for a kept rectangle: same proportions, longest side at most 1200 px. */
export function outputSize(w: number, h: number): { w: number; h: number } {
  const f = Math.min(1, kLongest / Math.max(w, h));
  return { w: Math.max(1, Math.round(w * f)), h: Math.max(1, Math.round(h * f)) };
}
