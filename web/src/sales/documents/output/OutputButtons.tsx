// The editor's output buttons: the PDF (with the e-invoice for finalised tax
// documents), the bare XML of finalised tax documents, and the preview.
import { Eye, FileCode2, FileDown, Loader2 } from 'lucide-react';
import { Button } from '../../../shared/ui/Button';
import type { DocumentRow } from '../documentRules';
import { kXmlHint, outputOffer, type OutputFormat } from './outputRules';
import { useProduce } from './useProduce';

export function BusyIcon({ busy, icon: Icon }: { busy: boolean; icon: typeof FileDown }) {
  return busy ? <Loader2 size={16} aria-hidden className="animate-spin" /> : <Icon size={16} aria-hidden />;
}

export function OutputButtons({ d, onError, onPreview }: { d: DocumentRow; onError: (message: string | null) => void; onPreview: () => void }) {
  const offer = outputOffer(d.doc_type, d.status);
  const { busy, produce } = useProduce(d, onError);
  const button = (format: OutputFormat, label: string, icon: typeof FileDown, title?: string) => (
    <Button disabled={busy !== null} aria-busy={busy === format} title={title} onClick={() => void produce(format)}>
      <BusyIcon busy={busy === format} icon={icon} />
      {label}
    </Button>
  );
  return (
    <>
      <Button onClick={onPreview}>
        <Eye size={16} aria-hidden />
        Vorschau
      </Button>
      {button('pdf', offer.pdfLabel, FileDown)}
      {offer.xml ? button('xml', 'XML', FileCode2, kXmlHint) : null}
    </>
  );
}
