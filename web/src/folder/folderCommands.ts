// The company-folder commands of the desktop program, typed. Only call them where
// folderAccess() is 'desktop'; a rejection carries the command's German message.
import { invokeCommand } from '../shared/desktop';
import type { FolderCandidate, GateRecord, IndexEntry, IndexState, MachineSettings, SearchHit } from './folderTypes';

export const folderCommands = {
  gate: () => invokeCommand<GateRecord>('tam_schleuse'),
  search: () => invokeCommand<FolderCandidate[]>('tam_ordner_suchen'),
  setRoot: (eingabe: string) => invokeCommand<string>('tam_ordner_setzen', { eingabe }),
  machineSettings: () => invokeCommand<MachineSettings>('tam_rechner_lesen'),
  state: () => invokeCommand<IndexState>('tam_stand'),
  build: () => invokeCommand<null>('tam_index_bauen'),
  tree: (unter: string | null) => invokeCommand<IndexEntry[]>('tam_baum', { unter }),
  recent: (anzahl: number) => invokeCommand<IndexEntry[]>('tam_zuletzt_geaendert', { anzahl }),
  find: (text: string, volltext: boolean) => invokeCommand<SearchHit[]>('tam_suchen', { text, volltext }),
};
