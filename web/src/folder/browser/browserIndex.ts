// The folder index in the page's memory, for a browser without the desktop program:
// the picked directory is read level by level (12 directories at a time), then the
// files' sizes and times (32 at a time), and the entries are sorted by key with German
// collation. Same filters, caps and counters as the desktop program's walk; a browser
// sees no links.
import type { IndexEntry, ReadyState, SearchHit } from '../folderTypes';
import { endingOf, junkName, kSearchedEndings, skippedDirectory, visible, type VisibilityRules } from './visibility';

/** The parts of the File System Access handles this code uses. */
export interface FileLike {
  readonly size: number;
  readonly lastModified: number;
  text(): Promise<string>;
}
export interface FileHandleLike {
  readonly kind: 'file';
  readonly name: string;
  getFile(): Promise<FileLike>;
}
export interface DirectoryHandleLike {
  readonly kind: 'directory';
  readonly name: string;
  values(): AsyncIterable<FileHandleLike | DirectoryHandleLike>;
}

export const kMaxEntries = 80_000;
export const kMaxDepth = 14;
const kListWorkers = 12;
const kFileWorkers = 32;
export const kMaxHits = 200;
export const kMaxSearchedBytes = 512 * 1024;

export interface BrowserIndex {
  entries: IndexEntry[];
  state: ReadyState;
  /** Files read for full-text search, filled on the first search. */
  texts?: Map<string, string>;
  handles: Map<string, FileHandleLike>;
}

/** Runs `work` over the items with at most `workers` at a time. */
async function pool<T>(items: T[], workers: number, work: (item: T) => Promise<void>): Promise<void> {
  let next = 0;
  const run = async () => {
    while (next < items.length) await work(items[next++] as T);
  };
  await Promise.all(Array.from({ length: Math.min(workers, items.length) }, run));
}

interface Pending {
  dir: DirectoryHandleLike;
  key: string;
  depth: number;
}

const kCollator = new Intl.Collator('de');

export async function buildBrowserIndex(
  root: DirectoryHandleLike,
  rules: VisibilityRules,
  onProgress: (n: number) => void,
  nowMs: () => number = Date.now,
): Promise<BrowserIndex> {
  const started = nowMs();
  const entries: IndexEntry[] = [];
  const files: { key: string; handle: FileHandleLike }[] = [];
  const c = { dateien: 0, ordner: 0, bytes: 0, gesperrt: 0, uebersprungen: 0 };
  let capped = false;
  let rootCount = 0;
  let level: Pending[] = [{ dir: root, key: '', depth: 0 }];

  while (level.length > 0 && !capped) {
    const nextLevel: Pending[] = [];
    await pool(level, kListWorkers, async ({ dir, key, depth }) => {
      if (capped) return;
      try {
        for await (const child of dir.values()) {
          if (key === '') rootCount++;
          if (capped) return;
          if (junkName(child.name)) continue;
          const childKey = key === '' ? child.name : `${key}/${child.name}`;
          if (!visible(rules, childKey, 'anzeigen')) {
            c.gesperrt++;
            continue;
          }
          if (child.kind === 'directory') {
            if (skippedDirectory(child.name)) continue;
            entries.push(entry(childKey, child.name, true, 0, null));
            c.ordner++;
            if (depth + 1 < kMaxDepth) nextLevel.push({ dir: child, key: childKey, depth: depth + 1 });
          } else {
            files.push({ key: childKey, handle: child });
          }
          onProgress(entries.length + files.length);
          if (entries.length + files.length >= kMaxEntries) capped = true;
        }
      } catch {
        c.uebersprungen++;
      }
    });
    level = nextLevel;
  }

  const handles = new Map<string, FileHandleLike>();
  await pool(files, kFileWorkers, async ({ key, handle }) => {
    try {
      const f = await handle.getFile();
      const modified = Math.floor(f.lastModified / 1000);
      entries.push(entry(key, handle.name, false, f.size, modified >= 0 ? modified : null));
      handles.set(key, handle);
      c.dateien++;
      c.bytes += f.size;
    } catch {
      c.uebersprungen++;
    }
  });
  entries.sort((a, b) => kCollator.compare(a.schluessel, b.schluessel));

  const state: ReadyState = {
    zustand: 'Bereit',
    wurzel: root.name,
    rechner: 'dieser Browser',
    gebaut_am: Math.floor(nowMs() / 1000),
    dauer_ms: Math.round(nowMs() - started),
    ...c,
    verknuepfungen: 0,
    gedeckelt: capped,
    wurzel_eintraege_damals: rootCount,
    wurzel_eintraege_jetzt: rootCount,
  };
  return { entries, state, handles };
}

function entry(key: string, name: string, ordner: boolean, bytes: number, geaendert: number | null): IndexEntry {
  const slash = key.indexOf('/');
  return {
    schluessel: key,
    name,
    ordner,
    bytes,
    geaendert,
    bereich: slash < 0 ? key : key.slice(0, slash),
    endung: ordner ? '' : endingOf(name),
  };
}

/** The trimmed, lower-cased search text, or null below two characters. */
export function needleOf(text: string): string | null {
  const t = text.trim();
  return [...t].length < 2 ? null : t.toLowerCase();
}

export function nameSearch(entries: IndexEntry[], needle: string): SearchHit[] {
  const hits: SearchHit[] = [];
  for (const e of entries) {
    if (hits.length >= kMaxHits) break;
    if (!e.name.toLowerCase().includes(needle)) continue;
    hits.push({ schluessel: e.schluessel, name: e.name, bereich: e.bereich, zeile: 0, vorher: '', treffer: e.name, nachher: '' });
  }
  return hits;
}

/** Reads the searchable files once (readable, one of four text endings, at most 512 KiB). */
export async function loadTexts(index: BrowserIndex, rules: VisibilityRules): Promise<Map<string, string>> {
  if (index.texts) return index.texts;
  const wanted = index.entries.filter(
    (e) => !e.ordner && e.bytes <= kMaxSearchedBytes && kSearchedEndings.has(e.endung) && visible(rules, e.schluessel, 'lesen'),
  );
  const texts = new Map<string, string>();
  await pool(wanted, kFileWorkers, async (e) => {
    try {
      const f = await index.handles.get(e.schluessel)?.getFile();
      if (f && f.size <= kMaxSearchedBytes) texts.set(e.schluessel, await f.text());
    } catch {
      // An unreadable file is left out of the search.
    }
  });
  index.texts = texts;
  return texts;
}

/** First match of each line (lines end at '\n'), context counted in UTF-16 units. */
export function fullTextSearch(entries: IndexEntry[], texts: Map<string, string>, needle: string): SearchHit[] {
  const hits: SearchHit[] = [];
  for (const e of entries) {
    const text = texts.get(e.schluessel);
    if (text === undefined) continue;
    const lines = text.split('\n');
    if (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
    for (let i = 0; i < lines.length; i++) {
      const line = lines[i] ?? '';
      const at = line.toLowerCase().indexOf(needle);
      if (at < 0) continue;
      const end = at + needle.length;
      hits.push({
        schluessel: e.schluessel,
        name: e.name,
        bereich: e.bereich,
        zeile: i + 1,
        vorher: line.slice(Math.max(0, at - 60), at),
        treffer: line.slice(at, end),
        nachher: line.slice(end, end + 90),
      });
      if (hits.length >= kMaxHits) return hits;
    }
  }
  return hits;
}
