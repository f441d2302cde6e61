// The kinds of the trash: the label and icon of each, and the tables whose changes
// refresh the list.
import { Briefcase, Building2, Columns3, File, Folder, FolderKanban, Handshake, ListChecks, Package, Receipt, User, type LucideIcon } from 'lucide-react';

export interface TrashRow {
  entity_type: string;
  entity_id: string;
  title: string | null;
  subtitle: string | null;
  deleted_at: string;
}

export const kTrashKinds: Readonly<Record<string, { label: string; table: string; icon: LucideIcon }>> = {
  company: { label: 'Firma', table: 'companies', icon: Building2 },
  contact: { label: 'Kontakt', table: 'contacts', icon: User },
  deal: { label: 'Deal', table: 'deals', icon: Handshake },
  expense: { label: 'Ausgabe', table: 'expenses', icon: Receipt },
  file: { label: 'Datei', table: 'files', icon: File },
  folder: { label: 'Ordner', table: 'folders', icon: Folder },
  order: { label: 'Auftrag', table: 'orders', icon: Briefcase },
  pipeline: { label: 'Pipeline', table: 'pipelines', icon: Columns3 },
  product: { label: 'Produkt', table: 'products', icon: Package },
  project: { label: 'Projekt', table: 'projects', icon: FolderKanban },
  task: { label: 'Aufgabe', table: 'tasks', icon: ListChecks },
};
