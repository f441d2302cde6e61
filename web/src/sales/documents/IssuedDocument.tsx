// A finalised document as it was issued: its pages as printed, and beside them what
// can still happen to it (output, cancellation, payments) and the documents it is
// linked with. Nothing of its content can change any more.
import { useState } from 'react';
import { useFrame } from '../../core/frame/frameContext';
import { may, useRights } from '../../core/frame/rights';
import { errorMessage } from '../../shared/backendError';
import { formatDate, type CivilDate } from '../../shared/dates';
import { useFeedback } from '../../shared/feedback/feedbackContext';
import { QueryState } from '../../shared/QueryState';
import { Button } from '../../shared/ui/Button';
import { ConvertedInvoiceLink } from './ConvertedInvoiceLink';
import { DocumentTitle } from './DocumentTitle';
import { kindLabel, type DocumentRow } from './documentRules';
import { useConvertedInvoice, useDocumentActions, useKinds, useLinked, type LinkedDocument } from './documentsApi';
import { OutputButtons } from './output/OutputButtons';
import { PaymentBlock } from './PaymentBlock';
import { pageSource, usePreview } from './preview/previewApi';
import { PreviewOverlay } from './preview/PreviewOverlay';

export function IssuedDocument({ d, onOpen }: { d: DocumentRow; onOpen: (id: string | null) => void }) {
  const { area } = useFrame();
  const feedback = useFeedback();
  const actions = useDocumentActions(area);
  const kinds = useKinds(area);
  const rights = useRights(area.id);
  const linked = useLinked(area, d);
  const converted = useConvertedInvoice(area, d.id, d.doc_type === 'quote');
  const pages = usePreview(area, { document_id: d.id });
  const [error, setError] = useState<string | null>(null);
  const [previewOpen, setPreviewOpen] = useState(false);
  const label = kindLabel(d.doc_type, kinds.data ?? []);
  const cancelled = Boolean(d.is_cancelled);
  const isCancellation = d.doc_type === 'cancellation';
  const mayCancel = may(rights.data, 'invoices', 'finalize') && !cancelled && !isCancellation;
  const payable = !isCancellation && d.doc_type !== 'quote' && d.doc_type !== 'delivery_note';

  const cancel = async () => {
    const ok = await feedback.confirm({
      title: `${label} ${d.number ?? ''} stornieren?`,
      message: 'Es wird ein eigener Storno-Beleg mit negativem Betrag erzeugt. Die ursprüngliche Rechnung bleibt unverändert bestehen — so verlangen es die GoBD.',
      confirmLabel: 'Stornieren',
      variant: 'danger',
    });
    if (!ok) return;
    setError(null);
    try {
      await actions.cancel(d.id);
    } catch (e) {
      setError(errorMessage(e));
    }
  };

  return (
    <>
      <DocumentTitle d={d} label={label} onBack={() => onOpen(null)}>
        <OutputButtons d={d} onError={setError} onPreview={() => setPreviewOpen(true)} />
        {mayCancel ? (
          <Button variant="danger" onClick={() => void cancel()}>
            Stornieren
          </Button>
        ) : null}
      </DocumentTitle>
      {error ? (
        <div role="alert" className="rounded-vk border border-danger/40 bg-danger-soft p-3 text-sm text-danger">
          {error}
        </div>
      ) : null}
      <div className="grid gap-4 lg:grid-cols-[minmax(0,1fr)_22rem]">
        <section aria-label="Beleg wie gedruckt" className="space-y-3">
          <QueryState query={pages} what="Die Ansicht des Belegs">
            {(p) =>
              p.seiten.map((png, i) => (
                <img key={i} src={pageSource(png)} alt={`Seite ${i + 1} von ${p.seiten.length}`} className="block h-auto w-full rounded-vk border border-line bg-white shadow-sm" />
              ))
            }
          </QueryState>
        </section>
        <aside className="space-y-3 text-sm">
          {d.finalized_at ? (
            <p className="text-fg-muted">Finalisiert am {new Date(d.finalized_at).toLocaleString('de-DE', { dateStyle: 'medium', timeStyle: 'short' })} — unveränderbar. Korrektur nur per Storno.</p>
          ) : null}
          <QueryState query={linked} what="Die verknüpften Belege" isEmpty={() => false}>
            {(l) => (
              <>
                {cancelled ? (
                  <p className="rounded-vk bg-subtle p-3">
                    Diese Rechnung wurde storniert durch <DocLink doc={l.cancelledBy} fallback={d.cancelled_by_number} onOpen={onOpen} />. Sie bleibt unverändert im Bestand — das verlangen die GoBD.
                  </p>
                ) : null}
                {isCancellation && l.cancels ? (
                  <p className="rounded-vk bg-subtle p-3">
                    Storno zu <DocLink doc={l.cancels} onOpen={onOpen} />
                    {l.cancels.issue_date ? ` vom ${formatDate(l.cancels.issue_date.slice(0, 10) as CivilDate)}` : ''}. Dieser Beleg verlangt keine Zahlung.
                  </p>
                ) : null}
                {l.fromQuote ? (
                  <p>
                    Aus Angebot <DocLink doc={l.fromQuote} onOpen={onOpen} />
                  </p>
                ) : null}
              </>
            )}
          </QueryState>
          {d.doc_type === 'quote' && converted.data ? <ConvertedInvoiceLink invoice={converted.data} onOpen={onOpen} /> : null}
          {payable ? <PaymentBlock d={d} mayBook={may(rights.data, 'invoices', 'create')} /> : null}
          {d.hash ? <p className="break-all text-xs text-fg-muted">Prüfsumme: {d.hash.slice(0, 32)}… — jede nachträgliche Änderung würde die Kette nachweisbar brechen.</p> : null}
        </aside>
      </div>
      {previewOpen ? <PreviewOverlay d={d} onClose={() => setPreviewOpen(false)} /> : null}
    </>
  );
}

function DocLink({ doc, fallback, onOpen }: { doc: LinkedDocument | null; fallback?: string | null; onOpen: (id: string) => void }) {
  if (!doc) return <>{fallback ?? '—'}</>;
  return (
    <button type="button" className="font-medium text-accent hover:underline" onClick={() => onOpen(doc.id)}>
      {doc.number ?? '(Entwurf)'}
    </button>
  );
}
