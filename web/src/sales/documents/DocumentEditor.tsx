// One document. A draft is a form: header with its actions, the fields (saved when
// left), own fields, lines, totals and readiness. A finalised document opens as it was
// issued (IssuedDocument).
import { ArrowLeft } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { useFrame, useOwnBackControl } from '../../core/frame/frameContext';
import { errorMessage } from '../../shared/backendError';
import { useFeedback } from '../../shared/feedback/feedbackContext';
import { QueryState } from '../../shared/QueryState';
import { Button } from '../../shared/ui/Button';
import { Textarea } from '../../shared/ui/Input';
import { may, useRights } from '../../core/frame/rights';
import { CustomFields } from './CustomFields';
import { DocumentTitle } from './DocumentTitle';
import { ConvertedInvoiceLink } from './ConvertedInvoiceLink';
import { IssuedDocument } from './IssuedDocument';
import { kindLabel, taxDocument, type DocumentRow } from './documentRules';
import { useContactOptions, useConvertedInvoice, useDocument, useDocumentActions, useFirmOptions, useKinds, useReadiness } from './documentsApi';
import { LineTable } from './LineTable';
import { OutputButtons } from './output/OutputButtons';
import { PreviewOverlay } from './preview/PreviewOverlay';
import { ReadinessBlock } from './ReadinessBlock';
import { TotalsBlock } from './TotalsBlock';
import { DateInput } from '../../shared/ui/DateInput';

const kGone = 'Diesen Beleg gibt es nicht mehr.';

export function DocumentEditor({ id, onOpen }: { id: string; onOpen: (id: string | null) => void }) {
  const { area } = useFrame();
  const doc = useDocument(area, id);
  const feedback = useFeedback();
  const gone = doc.error ? errorMessage(doc.error) === kGone : false;
  // A document that no longer exists sends the editor back to the list.
  useEffect(() => {
    if (!gone) return;
    feedback.toast(kGone, 'danger');
    onOpen(null);
  }, [gone, feedback, onOpen]);
  // The way back from a document leads to its list (the arrow in its head), not to "Übersicht".
  useOwnBackControl();
  return (
    <div className="space-y-4">
      <QueryState query={doc} what="Der Beleg">
        {(d) => (d.status === 'draft' ? <Editor d={d} onOpen={onOpen} /> : <IssuedDocument d={d} onOpen={onOpen} />)}
      </QueryState>
      {doc.error ? (
        <Button variant="ghost" onClick={() => onOpen(null)}>
          <ArrowLeft size={16} aria-hidden /> Zurück zur Liste
        </Button>
      ) : null}
    </div>
  );
}

function Editor({ d, onOpen }: { d: DocumentRow; onOpen: (id: string | null) => void }) {
  const { area, userId } = useFrame();
  const feedback = useFeedback();
  const actions = useDocumentActions(area);
  const kinds = useKinds(area);
  const contacts = useContactOptions(area);
  const firms = useFirmOptions(area);
  const rights = useRights(area.id);
  const quote = d.doc_type === 'quote';
  const ready = useReadiness(area, d.id, true);
  const converted = useConvertedInvoice(area, d.id, d.doc_type === 'quote');
  const [error, setError] = useState<string | null>(null);
  const [previewOpen, setPreviewOpen] = useState(false);
  const run = async (work: () => PromiseLike<unknown>) => {
    setError(null);
    try {
      await work();
    } catch (e) {
      setError(errorMessage(e));
    }
  };
  const save = (patch: Record<string, unknown>) => void run(() => actions.update(d.id, patch));
  const label = kindLabel(d.doc_type, kinds.data ?? []);

  const finalize = async () => {
    const ok = await feedback.confirm({
      title: 'Rechnung verbindlich festschreiben?',
      message: 'Sie bekommt dann eine fortlaufende Nummer und lässt sich danach nicht mehr ändern — Korrekturen nur noch per Storno. Das verlangen die GoBD.',
      confirmLabel: 'Finalisieren',
    });
    if (ok) await run(() => actions.finalize(d.id));
  };
  const discard = async () => {
    if (await feedback.confirm({ title: 'Entwurf verwerfen?', variant: 'danger', confirmLabel: 'Verwerfen' }))
      await run(async () => {
        await actions.discard(d.id);
        onOpen(null);
      });
  };
  const toInvoice = async () => {
    const ok = await feedback.confirm({
      title: 'Rechnung aus diesem Angebot erstellen?',
      message: 'Es entsteht ein neuer Rechnungs-Entwurf mit denselben Positionen. Die echte Rechnungsnummer bekommt er erst beim eigenen Finalisieren.',
      confirmLabel: 'Rechnung erstellen',
    });
    if (ok)
      await run(async () => {
        const inv = await actions.quoteToInvoice(d.id);
        onOpen(inv.id);
      });
  };

  return (
    <>
      <DocumentTitle d={d} label={label} onBack={() => onOpen(null)}>
        <OutputButtons d={d} onError={setError} onPreview={() => setPreviewOpen(true)} />
        {quote && !converted.data && may(rights.data, 'invoices', 'create') ? <Button onClick={() => void toInvoice()}>Rechnung erstellen</Button> : null}
        {may(rights.data, 'invoices', 'delete') && (d.user_id === userId || may(rights.data, 'invoices', 'finalize')) ? (
          <Button variant="ghost" onClick={() => void discard()}>
            Verwerfen
          </Button>
        ) : null}
        {may(rights.data, 'invoices', 'finalize') ? (
          <Button variant="primary" disabled={!ready.data?.ready} title={ready.data?.ready ? undefined : 'Es fehlen noch Pflichtangaben'} onClick={() => void finalize()}>
            Finalisieren
          </Button>
        ) : (
          <span className="self-center text-xs text-fg-muted">Finalisieren darf in diesem Bereich nur, wer das Recht dazu hat.</span>
        )}
      </DocumentTitle>
      {error ? (
        <div role="alert" className="rounded-vk border border-danger/40 bg-danger-soft p-3 text-sm text-danger">
          {error}
        </div>
      ) : null}
      {d.doc_type === 'quote' && converted.data ? <ConvertedInvoiceLink invoice={converted.data} onOpen={onOpen} /> : null}

      <div className="grid gap-3 sm:grid-cols-2">
        <Field label="Empfänger" htmlFor="doc-contact">
          <select
            id="doc-contact"
            className="h-9 w-full rounded-vk border border-line bg-surface px-2 text-sm"
           
            value={d.contact_id ?? ''}
            onChange={(e) => {
              const contact = contacts.data?.find((c) => c.id === e.target.value);
              const patch: Record<string, unknown> = { contact_id: e.target.value || null };
              if (contact?.company_id && !d.company_id) patch.company_id = contact.company_id;
              save(patch);
            }}
          >
            <option value="">— keiner —</option>
            {(contacts.data ?? []).map((c) => (
              <option key={c.id} value={c.id}>
                {c.name}
              </option>
            ))}
          </select>
        </Field>
        <Field label="Firma" htmlFor="doc-firm" hint="Steht bei B2B über dem Namen auf dem Beleg — bei einer Rechnung an ein Unternehmen Pflicht für eine saubere Buchhaltung.">
          <select id="doc-firm" className="h-9 w-full rounded-vk border border-line bg-surface px-2 text-sm" value={d.company_id ?? ''} onChange={(e) => save({ company_id: e.target.value || null })}>
            <option value="">— keine (Privatperson) —</option>
            {(firms.data ?? []).map((f) => (
              <option key={f.id} value={f.id}>
                {f.name}
              </option>
            ))}
          </select>
        </Field>
        <DateField label={quote ? 'Angebotsdatum' : 'Rechnungsdatum'} id="doc-issue" value={d.issue_date} onSave={(v) => save({ issue_date: v })} />
        <DateField label="Leistungsdatum" id="doc-delivery" value={d.delivery_date} hint="Bestimmt den Steuersatz. Fehlt es, gilt das Rechnungsdatum." onSave={(v) => save({ delivery_date: v })} />
        {quote ? (
          <DateField label="Gültig bis" id="doc-due" value={d.due_date} hint="Bis wann das Angebot gilt." onSave={(v) => save({ due_date: v })} />
        ) : (
          <DateField label="Fällig am" id="doc-due" value={d.due_date} hint="Leer = Zahlungsziel aus den Einstellungen." onSave={(v) => save({ due_date: v })} />
        )}
      </div>
      <Field label="Einleitungstext" htmlFor="doc-intro">
        <Textarea
          id="doc-intro"
          key={`intro-${d.intro ?? ''}`}
          defaultValue={d.intro ?? ''}
         
          placeholder={quote ? 'gerne bieten wir Ihnen die folgenden Leistungen an:' : 'für die folgenden Leistungen erlaube ich mir zu berechnen:'}
          onBlur={(e) => {
            const v = e.target.value.trim() ? e.target.value : null;
            if (v !== d.intro) save({ intro: v });
          }}
        />
      </Field>
      <CustomFields d={d} disabled={false} onSave={(fields) => save({ custom_fields: fields })} />
      <LineTable d={d} onError={setError} />
      <TotalsBlock d={d} />
      {d.legal_notes && d.legal_notes.length > 0 ? (
        <section aria-label="Pflichthinweise auf dem Beleg" className="text-sm">
          <h2 className="font-medium">Pflichthinweise auf dem Beleg</h2>
          <ul className="list-disc pl-5 text-fg-muted">
            {d.legal_notes.map((n) => (
              <li key={n}>{n}</li>
            ))}
          </ul>
        </section>
      ) : null}
      {ready.data ? <ReadinessBlock r={ready.data} taxDocument={taxDocument(d.doc_type)} /> : null}
      {previewOpen ? <PreviewOverlay d={d} onClose={() => setPreviewOpen(false)} /> : null}
    </>
  );
}

function Field({ label, htmlFor, hint, children }: { label: string; htmlFor: string; hint?: string; children: ReactNode }) {
  return (
    <div>
      <label htmlFor={htmlFor} className="mb-1 block text-sm font-medium">
        {label}
      </label>
      {children}
      {hint ? <p className="mt-1 text-xs text-fg-muted">{hint}</p> : null}
    </div>
  );
}

function DateField({ label, id, value, hint, onSave }: { label: string; id: string; value: string | null; hint?: string; onSave: (v: string | null) => void }) {
  return (
    <Field label={label} htmlFor={id} hint={hint}>
      <DateInput id={id} value={value} onCommit={onSave} />
    </Field>
  );
}
