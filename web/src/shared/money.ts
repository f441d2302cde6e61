// Money is whole euro cents in a branded number; every amount that enters the program
// passes the guard, so fractions and unsafe integers fail loudly instead of rounding.
// Display: German currency (1.234,56 €); edit fields: euros without grouping (1234,56).

export type Cents = number & { readonly __brand: 'Cents' };

/** The amount as Cents. Throws for a fraction or an integer beyond ±(2^53 − 1). */
export function cents(value: number): Cents {
  if (!Number.isInteger(value)) {
    throw new RangeError(`Cent-Beträge müssen ganzzahlig sein, erhalten: ${String(value)}`);
  }
  if (!Number.isSafeInteger(value)) {
    throw new RangeError(`Cent-Betrag außerhalb des sicheren Integer-Bereichs: ${String(value)}`);
  }
  return value as Cents;
}

/** Sum of amounts; the result passes the same guard. */
export function sumCents(values: readonly Cents[]): Cents {
  let total = 0;
  for (const v of values) total += cents(v);
  return cents(total);
}

function groupThousands(digits: string): string {
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, '.');
}

function split(value: Cents): { sign: string; euros: string; rest: string } {
  const abs = Math.abs(value);
  return {
    sign: value < 0 ? '-' : '',
    euros: String(Math.floor(abs / 100)),
    rest: String(abs % 100).padStart(2, '0'),
  };
}

/** "1.234,56 €"; a missing amount shows "0,00 €". */
export function formatEur(value: Cents | null | undefined): string {
  if (value === null || value === undefined) return '0,00 €';
  const { sign, euros, rest } = split(cents(value));
  return `${sign}${groupThousands(euros)},${rest} €`;
}

/** Edit-field text: "1234,56" (decimal comma, no grouping). */
export function formatEdit(value: Cents): string {
  const { sign, euros, rest } = split(cents(value));
  return `${sign}${euros},${rest}`;
}

// White space is removed and every point counts as a thousands separator; the first
// comma is the decimal mark. So "1.5" is 1500 cents and "12,345" is invalid.
const kInput = /^(-?)(\d+)(?:,(\d{1,2}))?$/;

/** The German input as cents, or null when it is not a valid amount. */
export function parseCentsOrNull(text: string): Cents | null {
  const compact = text.replace(/\s+/g, '').replace(/\./g, '');
  const m = kInput.exec(compact);
  if (!m) return null;
  const [, sign = '', euros = '', decimals = ''] = m;
  // BigInt keeps long digit runs exact until the safe-range check.
  const value = BigInt(euros) * 100n + BigInt(decimals.padEnd(2, '0'));
  const signed = sign === '-' ? -value : value;
  if (signed > BigInt(Number.MAX_SAFE_INTEGER) || signed < -BigInt(Number.MAX_SAFE_INTEGER)) return null;
  return Number(signed) as Cents;
}

/** Like parseCentsOrNull, with 0 for invalid input. */
export function parseCents(text: string): Cents {
  return parseCentsOrNull(text) ?? (0 as Cents);
}

// Exact value of a double as a fraction num / den (den a power of two).
function exactFraction(x: number): { num: bigint; den: bigint } {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, x);
  const hi = view.getUint32(0);
  const lo = view.getUint32(4);
  const exponent = (hi >>> 20) & 0x7ff;
  let mantissa = (BigInt(hi & 0xfffff) << 32n) | BigInt(lo);
  let e: number;
  if (exponent === 0) {
    e = -1074;
  } else {
    mantissa |= 1n << 52n;
    e = exponent - 1075;
  }
  return e >= 0 ? { num: mantissa << BigInt(e), den: 1n } : { num: mantissa, den: 1n << BigInt(-e) };
}

/**
 * Splits a whole number of cents over weighted items by largest remainder.
 * The total counts as at least 0; each item gets at least `minPerItem` when the total
 * allows it, else the total is spread evenly with leftovers to the first items.
 * Weights that are not positive numbers count as 0; all zero means equal shares.
 * Arithmetic is exact (weights as fractions), so 0.1 and 0.2 split like 1 and 2.
 */
export function fairSplit(totalCents: number, weights: readonly number[], minPerItem = 0): Cents[] {
  const count = weights.length;
  const total = Math.max(Math.floor(totalCents), 0);
  const minimum = Math.max(Math.floor(minPerItem), 0);
  if (count === 0) return [];
  if (total === 0) return weights.map(() => 0 as Cents);
  if (minimum * count > total) {
    const base = Math.floor(total / count);
    const left = total - base * count;
    return weights.map((_, i) => (base + (i < left ? 1 : 0)) as Cents);
  }
  // Common denominator: every weight is m / 2^k, so scale all to the largest 2^k.
  const fractions = weights.map((w) =>
    Number.isFinite(w) && w > 0 ? exactFraction(w) : { num: 0n, den: 1n },
  );
  const den = fractions.reduce((d, f) => (f.den > d ? f.den : d), 1n);
  const scaled = fractions.map((f) => f.num * (den / f.den));
  const sum = scaled.reduce((a, b) => a + b, 0n);
  const rest = BigInt(total - minimum * count);
  const n = BigInt(count);
  const shares: number[] = [];
  const remainders: { num: bigint; den: bigint }[] = [];
  let given = 0;
  for (let i = 0; i < count; i++) {
    const num = sum === 0n ? rest : (scaled[i] ?? 0n) * rest;
    const d = sum === 0n ? n : sum;
    const whole = num / d;
    shares.push(minimum + Number(whole));
    remainders.push({ num: num - whole * d, den: d });
    given += shares[i] ?? 0;
  }
  // All remainders share one denominator, so comparing numerators is exact.
  const order = shares.map((_, i) => i);
  order.sort((a, b) => {
    const ra = remainders[a]!.num;
    const rb = remainders[b]!.num;
    return ra === rb ? a - b : rb > ra ? 1 : -1;
  });
  for (let left = total - given, k = 0; left > 0; left--, k++) shares[order[k]!]! += 1;
  return shares as Cents[];
}
