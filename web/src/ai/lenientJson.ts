// Reading AI answers leniently, for every feature that asks for JSON: a fenced text
// becomes JSON, fields are found under alternative names whatever their spelling, and
// texts, numbers, yes/no and lists are read the way models actually write them.

/** The answer as JSON when, without code fences, it begins with "{" or "["; else the text. */
export function parseLenient(answer: unknown): unknown {
  if (typeof answer !== 'string') return answer;
  let t = answer.trim();
  t = t.replace(/^```(?:json)?[^\n]*\n?/i, '').replace(/\n?```\s*$/, '').trim();
  if (t.startsWith('{') || t.startsWith('[')) {
    try {
      return JSON.parse(t) as unknown;
    } catch {
      return answer;
    }
  }
  return answer;
}

/** Names compared: lower case, umlauts spelled out, only a–z and 0–9. */
export function normName(name: string): string {
  return name
    .toLowerCase()
    .replace(/ä/g, 'ae')
    .replace(/ö/g, 'oe')
    .replace(/ü/g, 'ue')
    .replace(/ß/g, 'ss')
    .replace(/[^a-z0-9]/g, '');
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The first alternative present with a non-null value. */
export function field(obj: unknown, names: readonly string[]): unknown {
  if (!isObject(obj)) return undefined;
  const byNorm = new Map<string, unknown>();
  for (const [k, v] of Object.entries(obj)) if (!byNorm.has(normName(k))) byNorm.set(normName(k), v);
  for (const n of names) {
    const v = byNorm.get(normName(n));
    if (v !== undefined && v !== null) return v;
  }
  return undefined;
}

export function asText(v: unknown): string {
  if (typeof v === 'string') return v.trim();
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  if (Array.isArray(v) && v.every((x) => typeof x === 'string' || typeof x === 'number'))
    return v.map((x) => (typeof x === 'string' ? x.trim() : String(x))).join('\n');
  return '';
}

export function asNumber(v: unknown): number | null {
  if (typeof v === 'number') return v;
  if (typeof v !== 'string') return null;
  const m = /-?\d[\d.,]*/.exec(v);
  if (!m) return null;
  let token = m[0].replace(/[.,]+$/, '');
  if (/^-?\d{1,3}(\.\d{3})+(,\d+)?$/.test(token)) token = token.replace(/\./g, '');
  token = token.replace(',', '.');
  const n = Number(token);
  return Number.isFinite(n) ? n : null;
}

const kYes = new Set(['true', 'ja', 'yes', 'y', '1', 'pflicht', 'erforderlich']);
export function asYes(v: unknown): boolean {
  if (v === true || v === 1) return true;
  return typeof v === 'string' && kYes.has(v.trim().toLowerCase());
}

function toList(v: unknown): unknown[] {
  if (Array.isArray(v)) return v;
  if (isObject(v)) {
    const keys = Object.keys(v);
    if (keys.length > 0 && keys.every((k) => /^\d+$/.test(k))) return keys.sort((a, b) => Number(a) - Number(b)).map((k) => v[k]);
    return [v];
  }
  if (typeof v === 'string') return v.trim() ? [v] : [];
  if (typeof v === 'number' || typeof v === 'boolean') return [v];
  return [];
}

const isEmptyValue = (v: unknown) => v === '' || (Array.isArray(v) && v.length === 0) || (isObject(v) && Object.keys(v).length === 0);

/** A list: the answer itself when it is one, else found under its names, top level first, then in nested objects (four levels). */
export function findList(answer: unknown, names: readonly string[]): unknown[] {
  if (Array.isArray(answer)) return answer;
  let level: Record<string, unknown>[] = isObject(answer) ? [answer] : [];
  for (let depth = 0; depth <= 4 && level.length > 0; depth++) {
    for (const obj of level) {
      const v = field(obj, names);
      if (v !== undefined) return isEmptyValue(v) ? [] : toList(v);
    }
    level = level.flatMap((o) => Object.values(o).filter(isObject));
  }
  return [];
}

const kItemNames = ['frage', 'text', 'titel', 'title', 'name', 'label', 'wert', 'value'];

/** A list of texts: elements split at line breaks and bullets, leading dashes and numbers removed. */
export function textList(list: readonly unknown[]): string[] {
  const out: string[] = [];
  for (const item of list) {
    const text = isObject(item) ? asText(field(item, kItemNames)) : asText(item);
    for (const piece of text.split(/\n|(?:^|\s)[•·]/)) {
      const t = piece
        .trim()
        .replace(/^(?:[-*–—]|\d+[.)])\s*/, '')
        .trim();
      if (t) out.push(t);
    }
  }
  return out;
}

/** The shape of an unusable answer, for error reports. */
export function shapeOf(v: unknown, depth = 0): string {
  if (v === null) return 'null';
  if (v === undefined) return 'fehlt';
  if (Array.isArray(v)) return depth >= 2 || v.length === 0 ? `Liste(${v.length})` : `Liste(${v.length})[${shapeOf(v[0], depth + 1)}]`;
  if (isObject(v)) {
    if (depth >= 2) return 'Objekt';
    return `{${Object.keys(v)
      .slice(0, 12)
      .map((k) => `${k}:${shapeOf(v[k], depth + 1)}`)
      .join(', ')}}`;
  }
  if (typeof v === 'string') return `Text(${v.length})`;
  return typeof v;
}
