// One person at a glance: title, position and firm, badges, the fields that have a
// value, "Bearbeiten" and "Schließen".
import { formatDateLong, today } from '../../shared/dates';
import { openExternal } from '../../shared/externalLinks';
import { Badge } from '../../shared/ui/Badge';
import { Button } from '../../shared/ui/Button';
import { Avatar, BookDialog, DetailField } from './BookDialog';
import { addressLine, birthdayLine, detailTitle, initials, mapHref, telHref, type ContactRow } from './addressRules';
import { kMapService } from './mapService';

function Link({ href, children }: { href: string; children: string }) {
  return (
    <button type="button" className="text-accent hover:underline" onClick={() => openExternal(href)}>
      {children}
    </button>
  );
}

export function ContactDetail({ contact, duplicate, onEdit, onClose }: { contact: ContactRow; duplicate: boolean; onEdit: () => void; onClose: () => void }) {
  const title = detailTitle(contact);
  const line = addressLine(contact.address);
  const subtitle = [contact.position, contact.companies?.name].filter(Boolean).join(' · ');
  const since = Number.isNaN(Date.parse(contact.created_at)) ? null : today(new Date(contact.created_at));
  return (
    <BookDialog title={title} onClose={onClose}>
      <div className="mb-3 flex items-center gap-3">
        <Avatar logo={contact.custom?.logo} letters={initials(title)} size={48} />
        <div className="min-w-0">
          {subtitle ? <p className="text-sm text-fg-muted">{subtitle}</p> : null}
          <div className="mt-1 flex flex-wrap gap-1">
            {duplicate ? <Badge tone="warning">Adresse doppelt vergeben</Badge> : null}
            {(contact.tags ?? []).map((t) => (
              <Badge key={t}>{t}</Badge>
            ))}
          </div>
        </div>
      </div>
      <dl>
        <DetailField label="E-Mail">{contact.email ? <Link href={`mailto:${contact.email}`}>{contact.email}</Link> : null}</DetailField>
        <DetailField label="Telefon">{contact.phone ? <Link href={telHref(contact.phone)}>{contact.phone}</Link> : null}</DetailField>
        <DetailField label="Mobil">{contact.mobile ? <Link href={telHref(contact.mobile)}>{contact.mobile}</Link> : null}</DetailField>
        <DetailField label="Firma">{contact.companies?.name}</DetailField>
        <DetailField label="Anschrift">
          {line ? (
            <>
              {line} <Link href={mapHref(line, kMapService)}>Karte</Link>
            </>
          ) : null}
        </DetailField>
        <DetailField label="Geburtstag">{birthdayLine(contact.geburtstag, today())}</DetailField>
        <DetailField label="Notizen">{contact.notes ? <span className="whitespace-pre-wrap">{contact.notes}</span> : null}</DetailField>
        <DetailField label="Herkunft">{contact.source}</DetailField>
        <DetailField label="Im Bestand seit">{since ? formatDateLong(since) : null}</DetailField>
      </dl>
      <div className="mt-5 flex justify-end gap-2">
        <Button onClick={onClose}>Schließen</Button>
        <Button variant="primary" onClick={onEdit}>
          Bearbeiten
        </Button>
      </div>
    </BookDialog>
  );
}
