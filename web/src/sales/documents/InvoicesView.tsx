// "Rechnungen": the list of a kind's documents and, with an item open, its editor.
import { useFrame } from '../../core/frame/frameContext';
import { usePref } from '../../shared/prefs/usePref';
import { DocumentEditor } from './DocumentEditor';
import { DocumentList } from './DocumentList';
import { isKindKey } from './documentRules';
import { useDocumentsLive } from './documentsApi';

export default function InvoicesView() {
  const frame = useFrame();
  const [kind, setKind] = usePref<string>('invoices.type', 'invoice', isKindKey);
  useDocumentsLive(frame.area);
  const open = (id: string | null) => {
    frame.rememberItem('invoices', id);
    frame.go('invoices', { itemId: id });
  };
  if (frame.itemId) return <DocumentEditor key={frame.itemId} id={frame.itemId} onOpen={open} />;
  return <DocumentList kind={kind} onKind={setKind} onOpen={open} />;
}
