// The design record of a printed document as the panel and the layout settings edit
// it: limits and steps of the numbers, the accent colour, the eight blocks with their
// order and which may be hidden, and which values are a document's own. Stored designs
// hold only the keys that were set; the server resolves the rest.

export type BlockKey = 'parties' | 'fields' | 'intro' | 'items' | 'totals' | 'legal' | 'payment' | 'outro';
export type Side = 'left' | 'right';
export type FontKey = 'sans' | 'serif';

export interface Design {
  baseSize?: number;
  headingSize?: number;
  density?: number;
  font?: FontKey;
  marginX?: number;
  marginY?: number;
  accent?: string;
  logoPos?: Side;
  logoSize?: number;
  recipientPos?: Side;
  blockOrder?: BlockKey[];
  hidden?: BlockKey[];
}

export type NumberKey = 'baseSize' | 'headingSize' | 'density' | 'marginX' | 'marginY' | 'logoSize';

export interface NumberLimit {
  min: number;
  max: number;
  step: number;
  fallback: number;
}

export const kNumberLimits: Record<NumberKey, NumberLimit> = {
  baseSize: { min: 7, max: 16, step: 0.5, fallback: 10.5 },
  headingSize: { min: 10, max: 26, step: 0.5, fallback: 15 },
  density: { min: 0.8, max: 1.5, step: 0.05, fallback: 1 },
  marginX: { min: 6, max: 32, step: 1, fallback: 18 },
  marginY: { min: 6, max: 32, step: 1, fallback: 20 },
  logoSize: { min: 28, max: 120, step: 2, fallback: 56 },
};

export const kDefaultOrder: readonly BlockKey[] = ['parties', 'fields', 'intro', 'items', 'totals', 'legal', 'payment', 'outro'];

/** Recipient, lines, sums and legal notes are always printed. */
export const kHideable: readonly BlockKey[] = ['fields', 'intro', 'payment', 'outro'];

export const kBlockLabels: Record<BlockKey, string> = {
  parties: 'Empfänger & Eckdaten',
  fields: 'Eigene Felder',
  intro: 'Einleitungstext',
  items: 'Positionen',
  totals: 'Summen',
  legal: 'Pflichthinweise',
  payment: 'Zahlungsbedingung',
  outro: 'Schlusstext',
};

/** The accent used when neither design, area nor company names one. */
export const kFallbackAccent = '#6d28d9';

const isBlock = (v: unknown): v is BlockKey => typeof v === 'string' && (kDefaultOrder as readonly string[]).includes(v);

/**
 * A number within its limits on its step grid (counted from the minimum). A value
 * that is not a finite number, or a text that does not read as one, gives the default.
 */
export function clampNumber(key: NumberKey, value: unknown): number {
  const { min, max, step, fallback } = kNumberLimits[key];
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value.replace(',', '.')) : NaN;
  if (!Number.isFinite(n)) return fallback;
  const clamped = Math.min(max, Math.max(min, n));
  const stepped = min + Math.round((clamped - min) / step) * step;
  // Float steps (0.05) leave tails like 1.1500000000000001.
  return Number(Math.min(max, stepped).toFixed(2));
}

/** "#rrggbb" in lower case from six hex digits with or without "#"; anything else null. */
export function normalizeAccent(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const t = value.trim().replace(/^#/, '');
  return /^[0-9a-fA-F]{6}$/.test(t) ? `#${t.toLowerCase()}` : null;
}

/** Known names once each in the stored order, the missing ones appended in the default order. */
export function normalizeOrder(value: unknown): BlockKey[] {
  const out: BlockKey[] = [];
  if (Array.isArray(value)) for (const v of value) if (isBlock(v) && !out.includes(v)) out.push(v);
  for (const b of kDefaultOrder) if (!out.includes(b)) out.push(b);
  return out;
}

/** Only the hideable blocks, once each. */
export function normalizeHidden(value: unknown): BlockKey[] {
  const out: BlockKey[] = [];
  if (Array.isArray(value)) for (const v of value) if (isBlock(v) && kHideable.includes(v) && !out.includes(v)) out.push(v);
  return out;
}

/** Every control's value: the stored keys cleaned, the rest from the defaults. */
export interface ResolvedDesign {
  baseSize: number;
  headingSize: number;
  density: number;
  font: FontKey;
  marginX: number;
  marginY: number;
  accent: string | null;
  logoPos: Side;
  logoSize: number;
  recipientPos: Side;
  blockOrder: BlockKey[];
  hidden: BlockKey[];
}

export function resolveDesign(d: Design | null | undefined, fallbackFont: FontKey = 'sans'): ResolvedDesign {
  const s = (d ?? {}) as Record<string, unknown>;
  const side = (v: unknown): Side => (v === 'right' ? 'right' : 'left');
  return {
    baseSize: clampNumber('baseSize', s.baseSize),
    headingSize: clampNumber('headingSize', s.headingSize),
    density: clampNumber('density', s.density),
    font: s.font === 'serif' ? 'serif' : s.font === 'sans' ? 'sans' : fallbackFont,
    marginX: clampNumber('marginX', s.marginX),
    marginY: clampNumber('marginY', s.marginY),
    accent: normalizeAccent(s.accent),
    logoPos: side(s.logoPos),
    logoSize: clampNumber('logoSize', s.logoSize),
    recipientPos: side(s.recipientPos),
    blockOrder: normalizeOrder(s.blockOrder),
    hidden: normalizeHidden(s.hidden),
  };
}

/** Only the keys that carry a usable value, cleaned; a stored design read from the server may hold anything. */
export function cleanDesign(d: unknown): Design {
  if (!d || typeof d !== 'object' || Array.isArray(d)) return {};
  const s = d as Record<string, unknown>;
  const out: Design = {};
  for (const key of Object.keys(kNumberLimits) as NumberKey[]) if (s[key] !== undefined && s[key] !== null && s[key] !== '') out[key] = clampNumber(key, s[key]);
  if (s.font === 'sans' || s.font === 'serif') out.font = s.font;
  const accent = normalizeAccent(s.accent);
  if (accent) out.accent = accent;
  if (s.logoPos === 'left' || s.logoPos === 'right') out.logoPos = s.logoPos;
  if (s.recipientPos === 'left' || s.recipientPos === 'right') out.recipientPos = s.recipientPos;
  if (Array.isArray(s.blockOrder)) out.blockOrder = normalizeOrder(s.blockOrder);
  if (Array.isArray(s.hidden)) out.hidden = normalizeHidden(s.hidden);
  return out;
}

/** Moves a block one place up (-1) or down (+1); at the edge nothing changes. */
export function moveBlock(order: readonly BlockKey[], block: BlockKey, by: -1 | 1): BlockKey[] {
  const out = normalizeOrder(order);
  const i = out.indexOf(block);
  const j = i + by;
  if (i < 0 || j < 0 || j >= out.length) return out;
  [out[i], out[j]] = [out[j]!, out[i]!];
  return out;
}

/** Shows or hides a block; mandatory blocks stay shown. */
export function toggleHidden(hidden: readonly BlockKey[], block: BlockKey): BlockKey[] {
  const now = normalizeHidden(hidden);
  if (!kHideable.includes(block)) return now;
  return now.includes(block) ? now.filter((b) => b !== block) : [...now, block];
}

type Comparable = Design[keyof Design] | undefined;

// What a key is worth when no layer sets it (the font may also follow the template).
const kPlainDefaults: Partial<Record<keyof Design, Comparable>> = {
  ...Object.fromEntries(Object.entries(kNumberLimits).map(([k, l]) => [k, l.fallback])),
  font: 'sans',
  logoPos: 'left',
  recipientPos: 'left',
};

function same(a: Comparable, b: Comparable): boolean {
  if (Array.isArray(a) || Array.isArray(b)) {
    if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
    // Hidden blocks are a set, the order a sequence.
    return a.every((v, i) => v === b[i]);
  }
  return a === b;
}

const kKeys: readonly (keyof Design)[] = [
  'baseSize',
  'headingSize',
  'density',
  'font',
  'marginX',
  'marginY',
  'accent',
  'logoPos',
  'logoSize',
  'recipientPos',
  'blockOrder',
  'hidden',
];

/**
 * A document's own values: the keys of the panel's design that differ from the design
 * without them (`basis`). Values equal to the basis are dropped, so saving an
 * unchanged panel stores nothing of its own.
 */
export function ownValues(panel: Design, basis: Design): Design {
  const p = cleanDesign(panel);
  const b = cleanDesign(basis);
  const bHidden = [...(b.hidden ?? [])].sort();
  const out: Record<string, unknown> = {};
  for (const key of kKeys) {
    const v = p[key];
    if (v === undefined) continue;
    if (key === 'hidden') {
      if (!same([...(v as BlockKey[])].sort(), bHidden)) out.hidden = v;
      continue;
    }
    if (key === 'blockOrder') {
      if (!same(v, normalizeOrder(b.blockOrder))) out.blockOrder = v;
      continue;
    }
    const base = b[key] ?? kPlainDefaults[key];
    if (!same(v, base)) out[key] = v;
  }
  return out as Design;
}

/** One control's change: the design with the key set (cleaned) or removed for null. */
export function withValue<K extends keyof Design>(d: Design, key: K, value: Design[K] | null): Design {
  const next: Design = { ...d };
  if (value === null || value === undefined) {
    delete next[key];
    return next;
  }
  return { ...next, ...cleanDesign({ [key]: value }) };
}

/** Corner radius of the preview sheet by the company's template. */
export function sheetRadius(template: string | null | undefined): number {
  switch (template) {
    case 'minimal':
      return 0;
    case 'klassik':
      return 6;
    case 'kraeftig':
      return 18;
    default:
      return 14;
  }
}
