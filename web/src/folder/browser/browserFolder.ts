// The company folder in a browser: the same operations as the desktop program's
// commands, answered from the picked directory and an index in the page's memory.
// One per page; the index is forgotten with the folder.
import type { FolderCandidate, IndexEntry, IndexState, SearchHit } from '../folderTypes';
import {
  buildBrowserIndex,
  fullTextSearch,
  loadTexts,
  nameSearch,
  needleOf,
  type BrowserIndex,
  type DirectoryHandleLike,
} from './browserIndex';
import { deleteHandle, loadHandle, saveHandle } from './handleStore';
import { builtInRules, type VisibilityRules } from './visibility';

interface PermissionHandle {
  queryPermission?(d: { mode: 'read' }): Promise<PermissionState>;
  requestPermission?(d: { mode: 'read' }): Promise<PermissionState>;
  getFileHandle?(name: string): Promise<unknown>;
  getDirectoryHandle?(name: string): Promise<unknown>;
}
type Handle = DirectoryHandleLike & PermissionHandle;
type Picker = (o: { id: string; mode: 'read' }) => Promise<Handle>;

const kNoFolder = 'Es ist noch kein Ordner ausgewählt.';
const kNoPermission = 'Ohne Leseerlaubnis für den Ordner geht es nicht.';

async function hasMarkers(dir: Handle): Promise<boolean> {
  try {
    await dir.getFileHandle?.('START-HIER.md');
    await dir.getDirectoryHandle?.('00-ZENTRALE');
    await dir.getDirectoryHandle?.('40-SHOPS');
    return true;
  } catch {
    return false;
  }
}

export class BrowserFolder {
  private handle: Handle | undefined;
  private loaded = false;
  private index: BrowserIndex | undefined;
  private building: Promise<void> | undefined;
  private progress = 0;

  constructor(private readonly rules: VisibilityRules = builtInRules()) {}

  private async current(): Promise<Handle | undefined> {
    if (!this.loaded) {
      this.handle = (await loadHandle()) as Handle | undefined;
      this.loaded = true;
    }
    return this.handle;
  }

  private async permitted(h: Handle): Promise<boolean> {
    return (await h.queryPermission?.({ mode: 'read' })) === 'granted';
  }

  /** The remembered folder's name while it still lacks the read permission. */
  async rememberedWithoutPermission(): Promise<string | null> {
    const h = await this.current();
    return h && !(await this.permitted(h)) ? h.name : null;
  }

  async pick(): Promise<void> {
    const picker = (window as unknown as { showDirectoryPicker?: Picker }).showDirectoryPicker;
    if (typeof picker !== 'function') throw new Error('Dieser Browser kann keine Ordner öffnen. Chrome oder Edge benutzen.');
    const h = await picker({ id: 'tam-vedizedaze', mode: 'read' });
    if (!(await hasMarkers(h))) {
      throw new Error('Das ist nicht der TAM-Ordner — START-HIER.md, 00-ZENTRALE oder 40-SHOPS fehlt.');
    }
    await saveHandle(h);
    this.handle = h;
    this.loaded = true;
    this.index = undefined;
  }

  async permit(): Promise<void> {
    const h = await this.current();
    if (!h) throw new Error(kNoFolder);
    if ((await h.requestPermission?.({ mode: 'read' })) !== 'granted') throw new Error(kNoPermission);
  }

  async forget(): Promise<void> {
    await deleteHandle();
    this.handle = undefined;
    this.index = undefined;
  }

  async state(): Promise<IndexState> {
    if (this.building) return { zustand: 'Laeuft', bisher: this.progress };
    const h = await this.current();
    if (!h) return { zustand: 'NichtEingerichtet' };
    if (!(await this.permitted(h))) return { zustand: 'WurzelUnerreichbar', zuletzt_hier: h.name };
    return this.index ? this.index.state : { zustand: 'Laeuft', bisher: 0 };
  }

  private async readable(): Promise<Handle> {
    const h = await this.current();
    if (!h) throw new Error(kNoFolder);
    if (!(await this.permitted(h))) throw new Error(kNoPermission);
    return h;
  }

  async build(): Promise<null> {
    if (this.building) return null;
    const h = await this.readable();
    this.progress = 0;
    this.building = buildBrowserIndex(h, this.rules, (n) => (this.progress = n)).then((index) => {
      if (this.handle === h) this.index = index;
    });
    try {
      await this.building;
    } finally {
      this.building = undefined;
    }
    return null;
  }

  async tree(unter: string | null): Promise<IndexEntry[]> {
    const entries = this.index?.entries ?? [];
    const prefix = unter ? `${unter}/` : '';
    return entries.filter((e) => e.schluessel.startsWith(prefix) && !e.schluessel.slice(prefix.length).includes('/'));
  }

  async recent(anzahl: number): Promise<IndexEntry[]> {
    const files = (this.index?.entries ?? []).filter((e) => !e.ordner);
    // Array.prototype.sort is stable: equal times keep index order.
    files.sort((a, b) => (b.geaendert ?? 0) - (a.geaendert ?? 0));
    return files.slice(0, Math.max(0, Math.min(anzahl, 500)));
  }

  async find(text: string, volltext: boolean): Promise<SearchHit[]> {
    await this.readable();
    const needle = needleOf(text);
    const index = this.index;
    if (!needle || !index) return [];
    if (!volltext) return nameSearch(index.entries, needle);
    return fullTextSearch(index.entries, await loadTexts(index, this.rules), needle);
  }

  async search(): Promise<FolderCandidate[]> {
    return [];
  }
}

export const browserFolder = new BrowserFolder();
