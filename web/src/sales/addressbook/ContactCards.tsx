// The persons as cards: logo or initials, name, firm (a link) or position, e-mail and
// phone, the duplicate mark, and the way into the trash.
import { Trash2 } from 'lucide-react';
import { openExternal } from '../../shared/externalLinks';
import { Badge } from '../../shared/ui/Badge';
import { Avatar } from './BookDialog';
import { cardName, initials, normalizeEmail, telHref, type ContactRow } from './addressRules';

export interface ContactCardsProps {
  contacts: ContactRow[];
  duplicates: Set<string>;
  onOpen: (c: ContactRow) => void;
  onOpenCompany: (companyId: string) => void;
  onRemove: (c: ContactRow) => void;
}

export function ContactCards({ contacts, duplicates, onOpen, onOpenCompany, onRemove }: ContactCardsProps) {
  return (
    <ul className="grid gap-3 [grid-template-columns:repeat(auto-fill,minmax(280px,1fr))]" aria-label="Personen">
      {contacts.map((c) => {
        const name = cardName(c);
        const phone = c.phone || c.mobile;
        return (
          <li key={c.id} className="flex gap-3 rounded-vk border border-line bg-surface p-3">
            <Avatar logo={c.custom?.logo} letters={initials(name)} />
            <div className="min-w-0 flex-1 space-y-0.5 text-sm">
              <div className="flex items-center gap-2">
                <button type="button" className="min-w-0 truncate text-left font-medium text-fg hover:underline" onClick={() => onOpen(c)}>
                  {name}
                </button>
                {duplicates.has(normalizeEmail(c.email)) ? (
                  <span title="Diese E-Mail-Adresse kommt mehrfach vor — mögliche Dublette.">
                    <Badge tone="warning">Dublette?</Badge>
                  </span>
                ) : null}
              </div>
              <div className="truncate text-fg-muted">
                {c.company_id && c.companies?.name ? (
                  <button type="button" title="Firma öffnen" className="hover:underline" onClick={() => onOpenCompany(c.company_id!)}>
                    {c.companies.name}
                  </button>
                ) : (
                  c.position || '—'
                )}
              </div>
              {c.email ? (
                <button type="button" title={c.email} className="block max-w-full truncate text-left text-accent hover:underline" onClick={() => openExternal(`mailto:${c.email}`)}>
                  {c.email}
                </button>
              ) : null}
              {phone ? (
                <button type="button" className="block max-w-full truncate text-left text-accent hover:underline" onClick={() => openExternal(telHref(phone))}>
                  {phone}
                </button>
              ) : null}
            </div>
            <button type="button" aria-label="In den Papierkorb" title="In den Papierkorb" className="self-start rounded-vk p-1 text-fg-muted hover:bg-subtle hover:text-danger" onClick={() => onRemove(c)}>
              <Trash2 size={16} aria-hidden />
            </button>
          </li>
        );
      })}
    </ul>
  );
}
