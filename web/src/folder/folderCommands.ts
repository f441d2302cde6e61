// The company-folder operations: in the desktop program its local commands, in a
// browser with the directory picker the page's own index (browser/browserFolder). The
// gate exists only in the desktop program. A rejection carries a German message.
import { folderAccess, invokeCommand } from '../shared/desktop';
import { browserFolder } from './browser/browserFolder';
import type { FolderCandidate, GateRecord, IndexEntry, IndexState, MachineSettings, SearchHit } from './folderTypes';

const desktop = () => folderAccess() === 'desktop';

export const folderCommands = {
  gate: () => invokeCommand<GateRecord>('tam_schleuse'),
  search: () => (desktop() ? invokeCommand<FolderCandidate[]>('tam_ordner_suchen') : browserFolder.search()),
  setRoot: (eingabe: string) => invokeCommand<string>('tam_ordner_setzen', { eingabe }),
  machineSettings: () => invokeCommand<MachineSettings>('tam_rechner_lesen'),
  state: () => (desktop() ? invokeCommand<IndexState>('tam_stand') : browserFolder.state()),
  build: () => (desktop() ? invokeCommand<null>('tam_index_bauen') : browserFolder.build()),
  tree: (unter: string | null) =>
    desktop() ? invokeCommand<IndexEntry[]>('tam_baum', { unter }) : browserFolder.tree(unter),
  recent: (anzahl: number) =>
    desktop() ? invokeCommand<IndexEntry[]>('tam_zuletzt_geaendert', { anzahl }) : browserFolder.recent(anzahl),
  find: (text: string, volltext: boolean) =>
    desktop() ? invokeCommand<SearchHit[]>('tam_suchen', { text, volltext }) : browserFolder.find(text, volltext),
};
