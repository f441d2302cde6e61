// The kinds of the trash: the label and icon of each, and the tables whose changes
// refresh the list. Only the tables of built parts are followed (`gebaut`): a feed on a
// table the backend does not have yet is refused and only makes noise.
import { Briefcase, Building2, Columns3, File, Folder, FolderKanban, Handshake, ListChecks, Package, Receipt, User, type LucideIcon } from 'lucide-react';

export interface TrashRow {
  entity_type: string;
  entity_id: string;
  title: string | null;
  subtitle: string | null;
  deleted_at: string;
}

export const kTrashKinds: Readonly<Record<string, { label: string; table: string; icon: LucideIcon; gebaut: boolean }>> = {
  company: { label: 'Firma', table: 'companies', icon: Building2, gebaut: true },
  contact: { label: 'Kontakt', table: 'contacts', icon: User, gebaut: true },
  deal: { label: 'Deal', table: 'deals', icon: Handshake, gebaut: false },
  expense: { label: 'Ausgabe', table: 'expenses', icon: Receipt, gebaut: false },
  file: { label: 'Datei', table: 'files', icon: File, gebaut: true },
  folder: { label: 'Ordner', table: 'folders', icon: Folder, gebaut: false },
  order: { label: 'Auftrag', table: 'orders', icon: Briefcase, gebaut: false },
  pipeline: { label: 'Pipeline', table: 'pipelines', icon: Columns3, gebaut: false },
  product: { label: 'Produkt', table: 'products', icon: Package, gebaut: false },
  project: { label: 'Projekt', table: 'projects', icon: FolderKanban, gebaut: false },
  task: { label: 'Aufgabe', table: 'tasks', icon: ListChecks, gebaut: false },
};
