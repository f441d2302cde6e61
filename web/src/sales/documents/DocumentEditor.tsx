// One document: header with the actions of its state, the fields (saved when left),
// own fields, lines, totals, readiness, payments and the checksum. A finalised
// document only shows.
import { ArrowLeft } from 'lucide-react';
import { useEffect, useState, type ReactNode } from 'react';
import { useFrame, useOwnBackControl } from '../../core/frame/frameContext';
import { errorMessage } from '../../shared/backendError';
import { useFeedback } from '../../shared/feedback/feedbackContext';
import { QueryState } from '../../shared/QueryState';
import { Button } from '../../shared/ui/Button';
import { Textarea } from '../../shared/ui/Input';
import { CustomFields } from './CustomFields';
import { kindLabel, type DocumentRow } from './documentRules';
import { useContactOptions, useConvertedInvoice, useDocument, useDocumentActions, useFirmOptions, useKinds, useReadiness } from './documentsApi';
import { LineTable } from './LineTable';
import { OutputButtons } from './output/OutputButtons';
import { PaymentBlock } from './PaymentBlock';
import { PreviewOverlay } from './preview/PreviewOverlay';
import { ReadinessBlock } from './ReadinessBlock';
import { StatusBadge } from './StatusBadge';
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
        {(d) => <Editor d={d} onOpen={onOpen} />}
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
  const { area } = useFrame();
  const feedback = useFeedback();
  const actions = useDocumentActions(area);
  const kinds = useKinds(area);
  const contacts = useContactOptions(area);
  const firms = useFirmOptions(area);
  const draft = d.status === 'draft';
  const ready = useReadiness(area, d.id, draft);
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
  const title = d.number ?? (d.doc_type === 'quote' ? 'Neues Angebot' : 'Neue Rechnung');
  const label = kindLabel(d.doc_type, kinds.data ?? []);
  const cancelled = Boolean(d.is_cancelled);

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
  const cancel = async () => {
    const ok = await feedback.confirm({
      title: `Rechnung ${d.number ?? ''} stornieren?`,
      message: 'Es wird ein eigener Storno-Beleg mit negativem Betrag erzeugt. Die ursprüngliche Rechnung bleibt unverändert bestehen — so verlangen es die GoBD.',
      confirmLabel: 'Stornieren',
      variant: 'danger',
    });
    if (ok) await run(() => actions.cancel(d.id));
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
      <div className="flex flex-wrap items-center gap-3">
        <Button variant="ghost" aria-label="Zurück" onClick={() => onOpen(null)}>
          <ArrowLeft size={16} aria-hidden />
        </Button>
        <h1 className="text-2xl font-semibold tracking-tight">{title}</h1>
        <span className="text-sm text-fg-muted">{label}</span>
        <StatusBadge status={d.effective_status} />
        <div className="ml-auto flex flex-wrap gap-2">
          <OutputButtons d={d} onError={setError} onPreview={() => setPreviewOpen(true)} />
          {d.doc_type === 'quote' && !converted.data ? <Button onClick={() => void toInvoice()}>Rechnung erstellen</Button> : null}
          {draft ? (
            <>
              <Button variant="ghost" onClick={() => void discard()}>
                Verwerfen
              </Button>
              <Button variant="primary" disabled={!ready.data?.ready} title={ready.data?.ready ? undefined : 'Es fehlen noch Pflichtangaben'} onClick={() => void finalize()}>
                Finalisieren
              </Button>
            </>
          ) : !cancelled && d.doc_type !== 'cancellation' ? (
            <Button variant="danger" onClick={() => void cancel()}>
              Stornieren
            </Button>
          ) : null}
        </div>
      </div>
      {error ? (
        <div role="alert" className="rounded-vk border border-danger/40 bg-danger-soft p-3 text-sm text-danger">
          {error}
        </div>
      ) : null}
      {!draft && d.finalized_at ? (
        <p className="text-sm text-fg-muted">Finalisiert am {new Date(d.finalized_at).toLocaleString('de-DE', { dateStyle: 'medium', timeStyle: 'short' })} — unveränderbar. Korrektur nur per Storno.</p>
      ) : null}
      {cancelled ? <p className="rounded-vk bg-subtle p-3 text-sm">Diese Rechnung wurde storniert durch {d.cancelled_by_number}. Sie bleibt unverändert im Bestand — das verlangen die GoBD.</p> : null}
      {d.doc_type === 'quote' && converted.data ? (
        <p className="text-sm">
          <button type="button" className="text-accent hover:underline" onClick={() => onOpen(converted.data!.id)}>
            {converted.data.status === 'draft'
              ? 'Aus diesem Angebot ist bereits eine Rechnung entstanden (Entwurf) — hier öffnen.'
              : `Aus diesem Angebot ist bereits eine Rechnung entstanden — ${converted.data.number ?? ''} — hier öffnen.`}
          </button>
        </p>
      ) : null}

      {!draft && d.recipient ? (
        <p className="text-sm" aria-label="Festgeschriebener Empfänger">
          {[d.recipient.company, d.recipient.name, d.recipient.address?.street, [d.recipient.address?.zip, d.recipient.address?.city].filter(Boolean).join(' ')]
            .filter(Boolean)
            .join(' · ')}
        </p>
      ) : null}
      <div className="grid gap-3 sm:grid-cols-2">
        <Field label="Empfänger" htmlFor="doc-contact">
          <select
            id="doc-contact"
            className="h-9 w-full rounded-vk border border-line bg-surface px-2 text-sm"
            disabled={!draft}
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
          <select id="doc-firm" className="h-9 w-full rounded-vk border border-line bg-surface px-2 text-sm" disabled={!draft} value={d.company_id ?? ''} onChange={(e) => save({ company_id: e.target.value || null })}>
            <option value="">— keine (Privatperson) —</option>
            {(firms.data ?? []).map((f) => (
              <option key={f.id} value={f.id}>
                {f.name}
              </option>
            ))}
          </select>
        </Field>
        <DateField label="Rechnungsdatum" id="doc-issue" value={d.issue_date} disabled={!draft} onSave={(v) => save({ issue_date: v })} />
        <DateField label="Leistungsdatum" id="doc-delivery" value={d.delivery_date} disabled={!draft} hint="Bestimmt den Steuersatz. Fehlt es, gilt das Rechnungsdatum." onSave={(v) => save({ delivery_date: v })} />
        <DateField label="Fällig am" id="doc-due" value={d.due_date} disabled={!draft} hint="Leer = Zahlungsziel aus den Einstellungen." onSave={(v) => save({ due_date: v })} />
      </div>
      <Field label="Einleitungstext" htmlFor="doc-intro">
        <Textarea
          id="doc-intro"
          key={`intro-${d.intro ?? ''}`}
          defaultValue={d.intro ?? ''}
          disabled={!draft}
          placeholder="für die folgenden Leistungen erlaube ich mir zu berechnen:"
          onBlur={(e) => {
            const v = e.target.value.trim() ? e.target.value : null;
            if (v !== d.intro) save({ intro: v });
          }}
        />
      </Field>
      <CustomFields d={d} disabled={!draft} onSave={(fields) => save({ custom_fields: fields })} />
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
      {draft && ready.data ? <ReadinessBlock r={ready.data} /> : null}
      {!draft && !cancelled && d.doc_type !== 'cancellation' ? <PaymentBlock d={d} /> : null}
      {d.hash ? <p className="break-all text-xs text-fg-muted">Prüfsumme: {d.hash.slice(0, 32)}… — jede nachträgliche Änderung würde die Kette nachweisbar brechen.</p> : null}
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

function DateField({ label, id, value, disabled, hint, onSave }: { label: string; id: string; value: string | null; disabled: boolean; hint?: string; onSave: (v: string | null) => void }) {
  return (
    <Field label={label} htmlFor={id} hint={hint}>
      <DateInput id={id} value={value} disabled={disabled} onCommit={onSave} />
    </Field>
  );
}
