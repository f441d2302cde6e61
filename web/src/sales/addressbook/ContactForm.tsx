// "Neuer Kontakt" / "Kontakt bearbeiten": logo, names, firm (found or made by name),
// reachability, address, birthday, notes; for a saved contact its relations and files.
// A duplicate e-mail warns but never blocks.
import { useId, useRef, useState, type FormEvent, type ReactNode } from 'react';
import type { AreaRow } from '@/core/company/rows';
import { errorMessage } from '@/shared/backendError';
import { Button } from '@/shared/ui/Button';
import { Input, Label, Textarea } from '@/shared/ui/Input';
import { saveContact, useCompanyPicker, useContactRelations, type ContactDraft } from './addressBookApi';
import { Avatar, BookDialog } from './BookDialog';
import { cardName, duplicateOf, initials, type ContactRow } from './addressRules';
import { CompanyPicker } from './CompanyPicker';
import { ContactFiles } from './ContactFiles';
import { LogoCrop } from './LogoCrop';
import { ContactRelationSections } from './RelationSections';
import { DateInput } from '@/shared/ui/DateInput';

const kLogoTypes = 'image/png,image/jpeg,image/svg+xml,image/webp';

/** The stored PNG as a file, to crop it again. */
function fileOfDataUrl(url: string): File {
  const base64 = url.slice(url.indexOf(',') + 1);
  const bytes = Uint8Array.from(atob(base64), (ch) => ch.charCodeAt(0));
  return new File([bytes], 'logo.png', { type: 'image/png' });
}

function draftOf(c: ContactRow | null): ContactDraft {
  return {
    id: c?.id ?? null,
    first_name: c?.first_name ?? '',
    last_name: c?.last_name ?? '',
    email: c?.email ?? '',
    phone: c?.phone ?? '',
    mobile: c?.mobile ?? '',
    position: c?.position ?? '',
    address: { ...(c?.address ?? {}) },
    notes: c?.notes ?? '',
    geburtstag: c?.geburtstag ?? '',
    companyText: c?.companies?.name ?? '',
  };
}

function Field({ id, label, children }: { id: string; label: string; children: ReactNode }) {
  return (
    <div>
      <Label htmlFor={id}>{label}</Label>
      {children}
    </div>
  );
}

export interface ContactFormProps {
  area: AreaRow;
  contact: ContactRow | null;
  all: ContactRow[];
  onSaved: (id: string) => void;
  onClose: () => void;
  openThing: (type: string, id: string) => void;
}

export function ContactForm({ area, contact, all, onSaved, onClose, openThing }: ContactFormProps) {
  const uid = useId();
  const id = (k: string) => `${uid}-${k}`;
  const [draft, setDraft] = useState<ContactDraft>(() => draftOf(contact));
  const [logo, setLogo] = useState<string | null>(contact?.custom?.logo ?? null);
  const [logoChanged, setLogoChanged] = useState(false);
  const [cropFile, setCropFile] = useState<File | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const logoInput = useRef<HTMLInputElement>(null);
  const picker = useCompanyPicker(area);
  const relations = useContactRelations(area, contact?.id ?? null);

  const set = <K extends keyof ContactDraft>(key: K, value: ContactDraft[K]) => setDraft((d) => ({ ...d, [key]: value }));
  const setAddress = (key: 'street' | 'zip' | 'city' | 'country', value: string) => setDraft((d) => ({ ...d, address: { ...d.address, [key]: value } }));
  const twin = duplicateOf(draft.email, contact?.id ?? null, all);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setSaving(true);
    setError(null);
    try {
      const custom = logoChanged ? { ...(contact?.custom ?? {}), logo: logo ?? undefined } : undefined;
      if (custom && !logo) delete custom.logo;
      const saved = await saveContact(area, { ...draft, ...(custom ? { custom } : {}) });
      onSaved(saved);
    } catch (err) {
      setError(errorMessage(err));
    } finally {
      setSaving(false);
    }
  };

  return (
    <BookDialog title={contact ? 'Kontakt bearbeiten' : 'Neuer Kontakt'} onClose={onClose} wide>
      <form onSubmit={(e) => void submit(e)} className="space-y-4">
        <div className="flex flex-wrap items-center gap-3">
          <Avatar logo={logo} letters={initials(cardName(draft))} size={56} />
          <Button size="sm" onClick={() => logoInput.current?.click()}>
            {logo ? 'Anderes Logo' : 'Logo hochladen'}
          </Button>
          {logo ? (
            <Button size="sm" onClick={() => setCropFile(fileOfDataUrl(logo))}>
              Zuschneiden
            </Button>
          ) : null}
          {logo ? (
            <Button size="sm" variant="ghost" onClick={() => { setLogo(null); setLogoChanged(true); }}>
              Entfernen
            </Button>
          ) : null}
          <input
            ref={logoInput}
            type="file"
            hidden
            accept={kLogoTypes}
            onChange={(e) => {
              const f = e.target.files?.[0];
              if (f) setCropFile(f);
              e.target.value = '';
            }}
          />
        </div>
        <div className="grid gap-3 sm:grid-cols-2">
          <Field id={id('first')} label="Vorname">
            <Input id={id('first')} autoFocus value={draft.first_name} onChange={(e) => set('first_name', e.target.value)} />
          </Field>
          <Field id={id('last')} label="Nachname">
            <Input id={id('last')} value={draft.last_name} onChange={(e) => set('last_name', e.target.value)} />
          </Field>
          <Field id={id('company')} label="Firma">
            <CompanyPicker id={id('company')} value={draft.companyText} onChange={(v) => set('companyText', v)} names={(picker.data ?? []).map((c) => c.name)} />
          </Field>
          <Field id={id('email')} label="E-Mail">
            <Input id={id('email')} type="email" value={draft.email} onChange={(e) => set('email', e.target.value)} />
            {twin ? <p className="mt-1 text-xs text-warning">Diese E-Mail gehört schon zu „{cardName(twin)}“. Womöglich eine Dublette.</p> : null}
          </Field>
          <Field id={id('phone')} label="Telefon">
            <Input id={id('phone')} type="tel" value={draft.phone} onChange={(e) => set('phone', e.target.value)} />
          </Field>
          <Field id={id('mobile')} label="Mobil">
            <Input id={id('mobile')} type="tel" value={draft.mobile} onChange={(e) => set('mobile', e.target.value)} />
          </Field>
          <Field id={id('position')} label="Position">
            <Input id={id('position')} placeholder="z. B. Geschäftsführer" value={draft.position} onChange={(e) => set('position', e.target.value)} />
          </Field>
        </div>
        <fieldset className="grid gap-3 rounded-vk border border-line p-3 sm:grid-cols-2">
          <legend className="px-1 text-sm font-medium text-fg">Anschrift (für Angebot & Rechnung)</legend>
          <div className="sm:col-span-2">
            <Field id={id('street')} label="Straße und Hausnummer">
              <Input id={id('street')} value={draft.address.street ?? ''} onChange={(e) => setAddress('street', e.target.value)} />
            </Field>
          </div>
          <Field id={id('zip')} label="PLZ">
            <Input id={id('zip')} value={draft.address.zip ?? ''} onChange={(e) => setAddress('zip', e.target.value)} />
          </Field>
          <Field id={id('city')} label="Ort">
            <Input id={id('city')} value={draft.address.city ?? ''} onChange={(e) => setAddress('city', e.target.value)} />
          </Field>
          <Field id={id('country')} label="Land">
            <Input id={id('country')} placeholder="Deutschland (leer = DE)" value={draft.address.country ?? ''} onChange={(e) => setAddress('country', e.target.value)} />
          </Field>
        </fieldset>
        <Field id={id('birthday')} label="Geburtstag">
          <DateInput id={id('birthday')} value={draft.geburtstag} onCommit={(day) => set('geburtstag', day ?? '')} />
          <p className="mt-1 text-xs text-fg-muted">Erscheint im Kalender, sobald du dort die Gruppe „Geburtstage“ einfügst.</p>
        </Field>
        <Field id={id('notes')} label="Notizen">
          <Textarea id={id('notes')} value={draft.notes} onChange={(e) => set('notes', e.target.value)} />
        </Field>
        {contact ? (
          <>
            {relations.data ? <ContactRelationSections data={relations.data} open={openThing} /> : null}
            <ContactFiles area={area} contactId={contact.id} />
          </>
        ) : (
          <p className="text-xs text-fg-muted">
            Bereitgestellte Dateien (alte Rechnungen, Logo, Unterlagen) kannst du hinzufügen, sobald der Kontakt einmal gespeichert ist.
          </p>
        )}
        {error ? <p role="alert" className="text-sm text-danger">{error}</p> : null}
        <div className="flex justify-end gap-2">
          <Button onClick={onClose}>Abbrechen</Button>
          <Button type="submit" variant="primary" disabled={saving}>
            Speichern
          </Button>
        </div>
      </form>
      {cropFile ? (
        <LogoCrop
          file={cropFile}
          onClose={() => setCropFile(null)}
          onDone={(png) => {
            setLogo(png);
            setLogoChanged(true);
            setCropFile(null);
          }}
        />
      ) : null}
    </BookDialog>
  );
}
