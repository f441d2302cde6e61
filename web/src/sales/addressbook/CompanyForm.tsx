// "Neue Firma" / "Firma bearbeiten": a name is required; a VAT id with a red verdict
// is not saved and its text shows as an error toast.
import { ArrowLeft } from 'lucide-react';
import { useId, useState, type FormEvent, type ReactNode } from 'react';
import type { AreaRow } from '@/core/company/rows';
import { useOwnBackControl } from '@/core/frame/frameContext';
import { useErrorToast, useFeedback } from '@/shared/feedback/feedbackContext';
import { vatIdBlockingError } from '@/shared/vatId';
import { Button } from '@/shared/ui/Button';
import { Input, Label, Textarea } from '@/shared/ui/Input';
import { saveCompany, type CompanyDraft } from './addressBookApi';
import type { AddressCompanyRow } from './addressRules';
import { VatIdField } from './VatIdField';

function Field({ id, label, children }: { id: string; label: string; children: ReactNode }) {
  return (
    <div>
      <Label htmlFor={id}>{label}</Label>
      {children}
    </div>
  );
}

export function CompanyForm({ area, company, onSaved, onBack }: { area: AreaRow; company: AddressCompanyRow | null; onSaved: (id: string) => void; onBack: () => void }) {
  useOwnBackControl();
  const uid = useId();
  const id = (k: string) => `${uid}-${k}`;
  const { toast } = useFeedback();
  const showError = useErrorToast();
  const [draft, setDraft] = useState<CompanyDraft>({
    id: company?.id ?? null,
    name: company?.name ?? '',
    legal_name: company?.legal_name ?? '',
    website: company?.website ?? '',
    vat_id: company?.vat_id ?? '',
    tax_number: company?.tax_number ?? '',
    leitweg_id: company?.leitweg_id ?? '',
    address: { ...(company?.address ?? {}) },
    notes: company?.notes ?? '',
  });
  const [nameError, setNameError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const set = <K extends keyof CompanyDraft>(key: K, value: CompanyDraft[K]) => setDraft((d) => ({ ...d, [key]: value }));
  const setAddress = (key: 'street' | 'zip' | 'city' | 'country', value: string) => setDraft((d) => ({ ...d, address: { ...d.address, [key]: value } }));

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!draft.name.trim()) {
      setNameError('Bitte einen Firmennamen angeben.');
      return;
    }
    setNameError(null);
    const vat = vatIdBlockingError(draft.vat_id);
    if (vat) {
      toast(vat, 'danger');
      return;
    }
    setSaving(true);
    try {
      const saved = await saveCompany(area, draft);
      toast('Firma gespeichert.', 'success');
      onSaved(saved);
    } catch (err) {
      showError(err);
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="space-y-4">
      <button type="button" onClick={onBack} className="inline-flex items-center gap-1 text-sm text-fg-muted hover:text-fg">
        <ArrowLeft size={14} aria-hidden /> Zurück
      </button>
      <h2 className="text-xl font-semibold text-fg">{company ? 'Firma bearbeiten' : 'Neue Firma'}</h2>
      <form onSubmit={(e) => void submit(e)} className="max-w-2xl space-y-3">
        <Field id={id('name')} label="Firmenname">
          <Input id={id('name')} autoFocus aria-invalid={nameError !== null} value={draft.name} onChange={(e) => set('name', e.target.value)} />
          {nameError ? <p role="alert" className="mt-1 text-xs text-danger">{nameError}</p> : null}
        </Field>
        <Field id={id('legal')} label="Rechtlicher Name">
          <Input id={id('legal')} value={draft.legal_name} onChange={(e) => set('legal_name', e.target.value)} />
        </Field>
        <Field id={id('web')} label="Website">
          <Input id={id('web')} value={draft.website} onChange={(e) => set('website', e.target.value)} />
        </Field>
        <Field id={id('vat')} label="USt-IdNr.">
          <VatIdField id={id('vat')} value={draft.vat_id} onChange={(v) => set('vat_id', v)} />
        </Field>
        <Field id={id('tax')} label="Steuernummer">
          <Input id={id('tax')} value={draft.tax_number} onChange={(e) => set('tax_number', e.target.value)} />
        </Field>
        <Field id={id('leitweg')} label="Leitweg-ID / Käuferreferenz">
          <Input id={id('leitweg')} value={draft.leitweg_id ?? ''} onChange={(e) => set('leitweg_id', e.target.value)} />
        </Field>
        <Field id={id('street')} label="Straße & Nr.">
          <Input id={id('street')} value={draft.address.street ?? ''} onChange={(e) => setAddress('street', e.target.value)} />
        </Field>
        <div className="grid gap-3 sm:grid-cols-3">
          <Field id={id('zip')} label="PLZ">
            <Input id={id('zip')} value={draft.address.zip ?? ''} onChange={(e) => setAddress('zip', e.target.value)} />
          </Field>
          <Field id={id('city')} label="Ort">
            <Input id={id('city')} value={draft.address.city ?? ''} onChange={(e) => setAddress('city', e.target.value)} />
          </Field>
          <Field id={id('country')} label="Land">
            <Input id={id('country')} value={draft.address.country ?? ''} onChange={(e) => setAddress('country', e.target.value)} />
          </Field>
        </div>
        <Field id={id('notes')} label="Notizen">
          <Textarea id={id('notes')} value={draft.notes} onChange={(e) => set('notes', e.target.value)} />
        </Field>
        <div className="flex gap-2">
          <Button type="submit" variant="primary" disabled={saving}>
            Speichern
          </Button>
          <Button onClick={onBack}>Abbrechen</Button>
        </div>
      </form>
    </div>
  );
}
