// The firms as cards: name, the number of persons, and the website without its scheme.
import { Building2 } from 'lucide-react';
import { contactCountLabel, websiteLabel, type AddressCompanyRow } from './addressRules';

export function CompanyCards({ companies, onOpen }: { companies: AddressCompanyRow[]; onOpen: (c: AddressCompanyRow) => void }) {
  return (
    <ul className="grid gap-3 [grid-template-columns:repeat(auto-fill,minmax(260px,1fr))]" aria-label="Firmen">
      {companies.map((c) => (
        <li key={c.id}>
          <button type="button" onClick={() => onOpen(c)} className="flex w-full gap-3 rounded-vk border border-line bg-surface p-3 text-left hover:bg-subtle">
            <Building2 size={20} aria-hidden className="mt-0.5 shrink-0 text-fg-muted" />
            <span className="min-w-0 text-sm">
              <span className="block truncate font-medium text-fg">{c.name}</span>
              <span className="block text-fg-muted">{contactCountLabel(c.contact_count)}</span>
              {c.website ? <span className="block truncate text-fg-muted">{websiteLabel(c.website)}</span> : null}
            </span>
          </button>
        </li>
      ))}
    </ul>
  );
}
