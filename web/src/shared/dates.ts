// Date-only values are civil days ("YYYY-MM-DD", the local calendar day), never a
// timestamp at local midnight. Day arithmetic anchors both days at 12:00 UTC, so clock
// changes cannot move a day.

export type CivilDate = string & { readonly __brand: 'CivilDate' };

const kDate = /^(\d{4})-(\d{2})-(\d{2})$/;
const kMonths = [
  'Januar', 'Februar', 'März', 'April', 'Mai', 'Juni',
  'Juli', 'August', 'September', 'Oktober', 'November', 'Dezember',
];

function parts(text: string): [number, number, number] | null {
  const m = kDate.exec(text);
  if (!m) return null;
  const y = Number(m[1]);
  const mo = Number(m[2]);
  const d = Number(m[3]);
  if (y < 1 || mo < 1 || mo > 12 || d < 1) return null;
  const last = new Date(Date.UTC(2000, mo, 0)).getUTCDate();
  const leap = (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
  const daysInMonth = mo === 2 ? (leap ? 29 : 28) : last;
  return d <= daysInMonth ? [y, mo, d] : null;
}

/** The text as a civil date, or null when it is not a real "YYYY-MM-DD" day. */
export function parseCivilDate(text: string): CivilDate | null {
  return parts(text) ? (text as CivilDate) : null;
}

function civil(text: CivilDate): [number, number, number] {
  const p = parts(text);
  if (!p) throw new RangeError(`Kein gültiges Datum: ${text}`);
  return p;
}

function noonUtc(text: CivilDate): number {
  const [y, m, d] = civil(text);
  const t = new Date(Date.UTC(2000, m - 1, d, 12));
  t.setUTCFullYear(y);
  return t.getTime();
}

// Typed German dates: day and month with one or two digits, the year with four, points
// between; blanks around are ignored. Anything else is refused, as the money fields
// refuse what is not an amount: a guessed date is worse than none.
const kGerman = /^(\d{1,2})\.(\d{1,2})\.(\d{4})$/;

/** "31.12.2026" as a civil date, or null when it is no real day in TT.MM.JJJJ. */
export function parseGermanDate(text: string): CivilDate | null {
  const m = kGerman.exec(text.trim());
  if (!m) return null;
  return parseCivilDate(`${m[3]}-${m[2]!.padStart(2, '0')}-${m[1]!.padStart(2, '0')}`);
}

/** "14.12.2026" */
export function formatDate(text: CivilDate): string {
  const [y, m, d] = civil(text);
  return `${String(d).padStart(2, '0')}.${String(m).padStart(2, '0')}.${String(y).padStart(4, '0')}`;
}

/** "14. Dezember 2026" */
export function formatDateLong(text: CivilDate): string {
  const [y, m, d] = civil(text);
  return `${d}. ${kMonths[m - 1]} ${y}`;
}

/** Whole days from `from` to `to` (negative when `to` is earlier). */
export function daysBetween(from: CivilDate, to: CivilDate): number {
  return Math.round((noonUtc(to) - noonUtc(from)) / 86_400_000);
}

export function addDays(date: CivilDate, days: number): CivilDate {
  const t = new Date(noonUtc(date) + days * 86_400_000);
  const y = String(t.getUTCFullYear()).padStart(4, '0');
  const m = String(t.getUTCMonth() + 1).padStart(2, '0');
  const d = String(t.getUTCDate()).padStart(2, '0');
  return `${y}-${m}-${d}` as CivilDate;
}

/** Today's local calendar day. */
export function today(now: Date = new Date()): CivilDate {
  const y = String(now.getFullYear()).padStart(4, '0');
  const m = String(now.getMonth() + 1).padStart(2, '0');
  const d = String(now.getDate()).padStart(2, '0');
  return `${y}-${m}-${d}` as CivilDate;
}
