// "Rechnungen": the list of a kind's documents and, with an item open, its editor. The
// intents "neue-rechnung" and "neues-angebot" (palette) make a draft and open it.
import { useEffect, useRef } from 'react';
import { useFrame } from '../../core/frame/frameContext';
import { useErrorToast } from '../../shared/feedback/feedbackContext';
import { usePref } from '../../shared/prefs/usePref';
import { DocumentEditor } from './DocumentEditor';
import { DocumentList } from './DocumentList';
import { isKindKey } from './documentRules';
import { useDocumentActions, useDocumentsLive } from './documentsApi';

const kNewIntents: Record<string, string> = { 'neue-rechnung': 'invoice', 'neues-angebot': 'quote' };

export default function InvoicesView() {
  const frame = useFrame();
  const [kind, setKind] = usePref<string>('invoices.type', 'invoice', isKindKey);
  const actions = useDocumentActions(frame.area);
  const showError = useErrorToast();
  useDocumentsLive(frame.area);
  const open = (id: string | null) => {
    frame.rememberItem('invoices', id);
    frame.go('invoices', { itemId: id });
  };
  // One draft per request, also when a development render runs the effect twice.
  const taken = useRef<string | null>(null);
  const intent = frame.intent;
  useEffect(() => {
    const wanted = intent ? kNewIntents[intent] : undefined;
    if (!wanted) {
      taken.current = null;
      return;
    }
    if (taken.current === intent) return;
    taken.current = intent;
    setKind(wanted);
    actions.create(wanted).then(open, (e: unknown) => {
      showError(e);
      frame.go('invoices');
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- once per intent
  }, [intent]);
  if (intent && kNewIntents[intent]) return <p className="py-10 text-center text-sm text-fg-muted">Wird angelegt …</p>;
  if (frame.itemId) return <DocumentEditor key={frame.itemId} id={frame.itemId} onOpen={open} />;
  return <DocumentList kind={kind} onKind={setKind} onOpen={open} />;
}
