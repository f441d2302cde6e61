// The header of the foreign books: the collector's last run, installations it could
// not reach, and the open entries per installation. Pure.

export interface CollectorRun {
  instanz: string;
  gelaufen_at: string;
  zeilen: number;
  fehler: string | null;
}

export interface ForeignEntryLike {
  instanz: string;
  status: string;
}

export interface ForeignSummary {
  /** Time of the newest run, null before the first. */
  lastRun: string | null;
  /** Installations read in that run. */
  installations: number;
  /** Installations whose last read failed, with the reason. */
  unreachable: { instanz: string; fehler: string }[];
  /** Open (`neu`) entries per installation, most first, then by name. */
  open: { instanz: string; count: number }[];
}

export function foreignSummary(runs: readonly CollectorRun[], entries: readonly ForeignEntryLike[]): ForeignSummary {
  // One run reads every installation; rows within a minute of the newest belong to it.
  const times = runs.map((r) => Date.parse(r.gelaufen_at)).filter((t) => !Number.isNaN(t));
  const newest = times.length ? Math.max(...times) : null;
  const last = newest === null ? [] : runs.filter((r) => newest - Date.parse(r.gelaufen_at) < 60_000);
  const latestPerInstance = new Map<string, CollectorRun>();
  for (const r of runs) {
    const seen = latestPerInstance.get(r.instanz);
    if (!seen || Date.parse(r.gelaufen_at) > Date.parse(seen.gelaufen_at)) latestPerInstance.set(r.instanz, r);
  }
  const counts = new Map<string, number>();
  for (const e of entries) if (e.status === 'neu') counts.set(e.instanz, (counts.get(e.instanz) ?? 0) + 1);
  return {
    lastRun: newest === null ? null : new Date(newest).toISOString(),
    installations: new Set(last.map((r) => r.instanz)).size,
    unreachable: [...latestPerInstance.values()]
      .filter((r) => r.fehler)
      .map((r) => ({ instanz: r.instanz, fehler: r.fehler ?? '' }))
      .sort((a, b) => a.instanz.localeCompare(b.instanz, 'de')),
    open: [...counts.entries()]
      .map(([instanz, count]) => ({ instanz, count }))
      .sort((a, b) => b.count - a.count || a.instanz.localeCompare(b.instanz, 'de')),
  };
}
