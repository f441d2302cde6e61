// Times in the diagnostics: "vor 5 Min." beside an entry, the full date in its tooltip,
// and the starts of the period chips. Pure; the clock is passed in.

/** "gerade eben", "vor 5 Min.", "vor 3 Std.", "vor 1 Tag", "vor 4 Tagen"; the text itself when unreadable. */
export function agoText(iso: string, now: Date): string {
  const t = Date.parse(iso);
  if (Number.isNaN(t)) return iso;
  const seconds = Math.max(0, Math.floor((now.getTime() - t) / 1000));
  if (seconds < 60) return 'gerade eben';
  if (seconds < 3600) return `vor ${Math.floor(seconds / 60)} Min.`;
  if (seconds < 86_400) return `vor ${Math.floor(seconds / 3600)} Std.`;
  const days = Math.floor(seconds / 86_400);
  return days === 1 ? 'vor 1 Tag' : `vor ${days} Tagen`;
}

const two = (n: number) => String(n).padStart(2, '0');

/** "14.12.2026, 08:15 Uhr" in local time. */
export function fullDateTime(iso: string): string {
  const t = new Date(iso);
  if (Number.isNaN(t.getTime())) return iso;
  return `${two(t.getDate())}.${two(t.getMonth() + 1)}.${t.getFullYear()}, ${two(t.getHours())}:${two(t.getMinutes())} Uhr`;
}

export type Period = 'heute' | '7' | '30' | 'alles';

export const kPeriods: readonly { key: Period; label: string }[] = [
  { key: 'heute', label: 'Heute' },
  { key: '7', label: '7 Tage' },
  { key: '30', label: '30 Tage' },
  { key: 'alles', label: 'Alles' },
];

/** Where a period starts: today 00:00, 6 or 29 days before it; null for "Alles". */
export function periodStart(period: Period, now: Date): Date | null {
  if (period === 'alles') return null;
  const back = period === 'heute' ? 0 : period === '7' ? 6 : 29;
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() - back);
}
