// The folder views' rules that need no screen: remaining gate time, age of the index,
// counts in words, the gate tool's command line and when to read the folder again on
// its own after a failed build.

export type Tone = 'success' | 'warning' | 'danger' | 'muted';

/** "noch 45 Min." or "noch 2 Std. 5 Min."; a missing value counts as 0. */
export function remainingText(restMinuten: number | null): string {
  const m = restMinuten ?? 0;
  if (m < 60) return `noch ${m} Min.`;
  return `noch ${Math.floor(m / 60)} Std. ${m % 60} Min.`;
}

/** The remaining time is a warning below 30 minutes. */
export function remainingIsShort(restMinuten: number | null): boolean {
  return (restMinuten ?? 0) < 30;
}

const kShortDateTime = new Intl.DateTimeFormat('de-DE', { dateStyle: 'short', timeStyle: 'short' });

/** Age of the index built at `gebautAm` (seconds since 1970), seen at `nowMs`. */
export function ageText(gebautAm: number | null | undefined, nowMs: number): string {
  if (gebautAm === null || gebautAm === undefined || !Number.isFinite(gebautAm)) return 'nicht gemessen';
  const s = Math.max(0, Math.floor(nowMs / 1000 - gebautAm));
  if (s < 60) return 'gerade eben';
  if (s < 3600) return `vor ${Math.floor(s / 60)} Min.`;
  if (s < 86_400) return `vor ${Math.floor(s / 3600)} Std.`;
  if (s < 30 * 86_400) return `vor ${Math.floor(s / 86_400)} Tg.`;
  return kShortDateTime.format(new Date(gebautAm * 1000));
}

/** Colour of the dot: under a day success, under a week warning, older danger. */
export function ageTone(gebautAm: number | null | undefined, nowMs: number): Tone {
  if (gebautAm === null || gebautAm === undefined || !Number.isFinite(gebautAm)) return 'muted';
  const s = nowMs / 1000 - gebautAm;
  if (s < 86_400) return 'success';
  if (s < 7 * 86_400) return 'warning';
  return 'danger';
}

const kCount = new Intl.NumberFormat('de-DE');

/** "1 Eintrag", "12.345 Einträge". */
export function entriesText(n: number): string {
  return `${kCount.format(n)} ${n === 1 ? 'Eintrag' : 'Einträge'}`;
}

/** The command line that opens the gate with the tool inside the folder. */
export function gateToolCommand(root: string | null): string {
  if (!root) return 'node 00-ZENTRALE/werkzeuge/schleuse.mjs auf';
  const windows = root.includes('\\') && !root.includes('/');
  const sep = windows ? '\\' : '/';
  const base = root.endsWith(sep) ? root.slice(0, -1) : root;
  return `node "${[base, '00-ZENTRALE', 'werkzeuge', 'schleuse.mjs'].join(sep)}" auf`;
}

/**
 * Wait before the view reads the folder again on its own after `failures` failed
 * builds in a row: 2 s, 4 s, 8 s, then no more (a lasting failure waits for the
 * person's "Neu einlesen"). Without failures it starts at once.
 */
export function autoBuildDelay(failures: number): number | null {
  if (failures <= 0) return 0;
  if (failures > 3) return null;
  return 1000 * 2 ** failures;
}
