// "Kontakte & Firmen": one search over persons and firms, the part switch with counts,
// the two lists, the person dialogs and the firm pages. The view key `companies` opens
// it on the firms part; `contacts` shows the persons alone as "Kontakte", with its own
// heading, count line and filter.
import { Plus } from 'lucide-react';
import { useCallback, useMemo, useState } from 'react';
import { useFrame } from '@/core/frame/frameContext';
import { useFeedback, useErrorToast } from '@/shared/feedback/feedbackContext';
import { usePref } from '@/shared/prefs/usePref';
import { QueryState } from '@/shared/QueryState';
import { Button } from '@/shared/ui/Button';
import { EmptyState } from '@/shared/ui/EmptyState';
import { Input } from '@/shared/ui/Input';
import { Select } from '@/shared/ui/Select';
import { isMissingSchema } from '@/shared/backendError';
import { MissingMigrationNote } from '@/shared/missingMigration';
import { kBookMigration, removeContact, useBookLive, useCompanyList, useContactList, useRefreshBook } from './addressBookApi';
import {
  cardName,
  companyMatches,
  contactCountMatches,
  contactMatches,
  duplicateEmails,
  isContactSort,
  normalizeEmail,
  sortByName,
  sortContacts,
  type AddressCompanyRow,
  type ContactRow,
  type ContactSort,
} from './addressRules';
import { CompanyCards } from './CompanyCards';
import { CompanyDetail } from './CompanyDetail';
import { CompanyForm } from './CompanyForm';
import { ContactCards } from './ContactCards';
import { ContactDetail } from './ContactDetail';
import { ContactForm } from './ContactForm';

type Part = 'alle' | 'personen' | 'firmen';
const isPart = (v: unknown): v is Part => v === 'alle' || v === 'personen' || v === 'firmen';

type CompanyPage = { kind: 'list' } | { kind: 'detail'; id: string } | { kind: 'form'; company: AddressCompanyRow | null };
type ContactDialog = { kind: 'none' } | { kind: 'detail'; id: string } | { kind: 'form'; contact: ContactRow | null };

export default function AddressBookView() {
  const frame = useFrame();
  const { area } = frame;
  useBookLive(area);
  const contacts = useContactList(area);
  const companies = useCompanyList(area);
  const refresh = useRefreshBook();
  const { confirm } = useFeedback();
  const showError = useErrorToast();
  const [storedPart, setPart] = usePref<Part>('adressbuch.teil', 'alle', isPart);
  const [sort, setSort] = usePref<ContactSort>('contacts.sort', 'name', isContactSort);
  const [query, setQuery] = useState('');
  const [companyPage, setCompanyPage] = useState<CompanyPage>({ kind: 'list' });
  const [dialog, setDialog] = useState<ContactDialog>({ kind: 'none' });

  // The older view keys preselect their part; an item or the intent "new" opens it.
  const part: Part = frame.view === 'contacts' ? 'personen' : frame.view === 'companies' ? 'firmen' : storedPart;
  const choosePart = (p: Part) => {
    setPart(p);
    if (frame.view !== 'adressbuch') frame.go('adressbuch');
  };
  // Each new open request (view, item, intent) is taken over once, while rendering.
  const request = `${frame.view}|${frame.itemId ?? ''}|${frame.intent ?? ''}`;
  const [takenRequest, setTakenRequest] = useState<string | null>(null);
  if (takenRequest !== request) {
    setTakenRequest(request);
    if (frame.view === 'contacts' && frame.itemId) setDialog({ kind: 'detail', id: frame.itemId });
    if (frame.view === 'companies' && frame.itemId) setCompanyPage({ kind: 'detail', id: frame.itemId });
    if (frame.intent === 'new') {
      if (frame.view === 'companies') setCompanyPage({ kind: 'form', company: null });
      else setDialog({ kind: 'form', contact: null });
    }
  }

  const { rememberItem } = frame;
  const openCompany = useCallback(
    (id: string) => {
      setDialog({ kind: 'none' });
      setCompanyPage({ kind: 'detail', id });
      rememberItem('companies', id);
    },
    [rememberItem],
  );
  const backToList = useCallback(() => {
    setCompanyPage({ kind: 'list' });
    rememberItem('companies', null);
  }, [rememberItem]);
  const openThing = (type: string, id: string) => {
    if (type === 'contact') setDialog({ kind: 'detail', id });
    else if (type === 'company') openCompany(id);
    else frame.openThing(type, id);
  };

  const allContacts = useMemo(() => contacts.data ?? [], [contacts.data]);
  const duplicates = useMemo(() => duplicateEmails(allContacts), [allContacts]);
  const shownContacts = useMemo(() => sortContacts(allContacts.filter((c) => contactMatches(c, query)), sort), [allContacts, query, sort]);
  const shownCompanies = useMemo(() => sortByName((companies.data ?? []).filter((c) => companyMatches(c, query))), [companies.data, query]);
  const personCount = allContacts.filter((c) => contactCountMatches(c, query)).length;
  const total = allContacts.length + (companies.data?.length ?? 0);

  const removePerson = async (c: ContactRow) => {
    const ok = await confirm({ title: `„${cardName(c)}“ entfernen?`, message: 'Der Kontakt landet im Papierkorb.', confirmLabel: 'Entfernen', variant: 'danger' });
    if (!ok) return;
    try {
      await removeContact(area, c.id);
      refresh();
    } catch (e) {
      showError(e);
    }
  };
  const newCompany = () => {
    if (part === 'personen') choosePart('alle');
    setCompanyPage({ kind: 'form', company: null });
  };
  const newContact = () => {
    if (part === 'firmen') choosePart('alle');
    setDialog({ kind: 'form', contact: null });
  };

  const detailContact = dialog.kind === 'detail' ? allContacts.find((c) => c.id === dialog.id) ?? null : null;
  const dialogs = (
    <>
      {dialog.kind === 'detail' && detailContact ? (
        <ContactDetail
          contact={detailContact}
          duplicate={duplicates.has(normalizeEmail(detailContact.email))}
          onClose={() => setDialog({ kind: 'none' })}
          onEdit={() => setDialog({ kind: 'form', contact: detailContact })}
        />
      ) : null}
      {dialog.kind === 'form' ? (
        <ContactForm
          area={area}
          contact={dialog.contact}
          all={allContacts}
          openThing={openThing}
          onClose={() => setDialog({ kind: 'none' })}
          onSaved={(id) => {
            refresh();
            setDialog(dialog.contact ? { kind: 'detail', id } : { kind: 'none' });
          }}
        />
      ) : null}
    </>
  );

  if (isMissingSchema(contacts.error) || isMissingSchema(companies.error)) {
    return (
      <div className="space-y-4">
        <h1 className="text-2xl font-semibold tracking-tight text-fg">Kontakte & Firmen</h1>
        <MissingMigrationNote migration={kBookMigration} />
      </div>
    );
  }
  if (companyPage.kind === 'detail') {
    return (
      <>
        <CompanyDetail area={area} companyId={companyPage.id} onBack={backToList} onEdit={(c) => setCompanyPage({ kind: 'form', company: c })} openThing={openThing} />
        {dialogs}
      </>
    );
  }
  if (companyPage.kind === 'form') {
    const editing = companyPage.company;
    return (
      <CompanyForm
        area={area}
        company={editing}
        onBack={() => (editing ? setCompanyPage({ kind: 'detail', id: editing.id }) : backToList())}
        onSaved={(id) => {
          refresh();
          openCompany(id);
        }}
      />
    );
  }

  const sortSelect = (
    <div className="w-52">
      <Select
        aria-label="Sortierung"
        value={sort}
        onChange={(v) => setSort(isContactSort(v) ? v : 'name')}
        options={[
          { value: 'name', label: 'Name (A–Z)' },
          { value: 'company', label: 'Firma' },
          { value: 'recent', label: 'Zuletzt hinzugefügt' },
        ]}
      />
    </div>
  );
  const persons = (
    <QueryState query={contacts} what="Die Kontakte" isEmpty={() => false}>
      {() =>
        shownContacts.length ? (
          <ContactCards
            contacts={shownContacts}
            duplicates={duplicates}
            onOpen={(c) => setDialog({ kind: 'detail', id: c.id })}
            onOpenCompany={openCompany}
            onRemove={(c) => void removePerson(c)}
          />
        ) : allContacts.length === 0 ? (
          <EmptyState text="Noch keine Kontakte.">
            <p>Leg deinen ersten Kontakt in diesem Bereich an.</p>
            <Button size="sm" onClick={newContact}>
              Ersten Kontakt anlegen
            </Button>
          </EmptyState>
        ) : (
          <EmptyState text="Kein Kontakt passt zu diesem Filter." />
        )
      }
    </QueryState>
  );

  if (frame.view === 'contacts') {
    return (
      <div className="space-y-4">
        <div className="flex flex-wrap items-end justify-between gap-3">
          <div>
            <h1 className="text-2xl font-semibold tracking-tight text-fg">Kontakte</h1>
            <p className="text-sm text-fg-muted">
              {allContacts.length} in „{area.name}“
            </p>
          </div>
          <Button variant="primary" onClick={newContact}>
            <Plus size={14} aria-hidden /> Neuer Kontakt
          </Button>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <Input
            className="max-w-md"
            type="search"
            aria-label="Filtern"
            placeholder="Filtern nach Name, E-Mail, Telefon…"
            value={query}
            onChange={(e) => setQuery(e.target.value)}
          />
          {sortSelect}
        </div>
        {persons}
        {dialogs}
      </div>
    );
  }

  const parts: { key: Part; label: string; count: number }[] = [
    { key: 'alle', label: 'Alle', count: personCount + shownCompanies.length },
    { key: 'personen', label: 'Personen', count: personCount },
    { key: 'firmen', label: 'Firmen', count: shownCompanies.length },
  ];
  const nothing = query.trim() !== '' && shownContacts.length === 0 && shownCompanies.length === 0;

  return (
    <div className="space-y-4">
      <div className="flex flex-wrap items-end justify-between gap-3">
        <div>
          <h1 className="text-2xl font-semibold tracking-tight text-fg">Kontakte & Firmen</h1>
          <p className="text-sm text-fg-muted">
            {total} Einträge in „{area.name}“
          </p>
        </div>
        <div className="flex gap-2">
          <Button onClick={newCompany}>
            <Plus size={14} aria-hidden /> Neue Firma
          </Button>
          <Button variant="primary" onClick={newContact}>
            <Plus size={14} aria-hidden /> Neuer Kontakt
          </Button>
        </div>
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <Input className="max-w-md" type="search" aria-label="Suchen" placeholder="Suchen — Name, E-Mail, Telefon, Firma …" value={query} onChange={(e) => setQuery(e.target.value)} />
        <div role="tablist" aria-label="Teil" className="flex gap-1">
          {parts.map((p) => (
            <button
              key={p.key}
              type="button"
              role="tab"
              aria-selected={part === p.key}
              onClick={() => choosePart(p.key)}
              className={'rounded-vk px-3 py-1.5 text-sm ' + (part === p.key ? 'bg-accent text-accent-fg' : 'text-fg hover:bg-subtle')}
            >
              {p.label} <span className="opacity-70">{p.count}</span>
            </button>
          ))}
        </div>
        {part !== 'firmen' ? sortSelect : null}
      </div>
      {nothing ? (
        <EmptyState text={`Nichts gefunden zu „${query.trim()}“ — weder bei den Personen noch bei den Firmen.`} />
      ) : (
        <>
          {part !== 'firmen' ? (
            <section className="space-y-2">
              {part === 'alle' ? <h2 className="text-base font-semibold text-fg">Personen</h2> : null}
              {persons}
            </section>
          ) : null}
          {part !== 'personen' ? (
            <section className="space-y-2">
              {part === 'alle' ? <h2 className="text-base font-semibold text-fg">Firmen</h2> : null}
              <QueryState query={companies} what="Die Kontakte" isEmpty={() => false}>
                {(rows) =>
                  shownCompanies.length ? (
                    <CompanyCards companies={shownCompanies} onOpen={(c) => openCompany(c.id)} />
                  ) : rows.length === 0 ? (
                    <EmptyState text="Noch keine Firmen.">
                      <p>Lege eine an oder verknüpfe sie an einem Kontakt.</p>
                      <Button size="sm" onClick={newCompany}>
                        Neue Firma anlegen
                      </Button>
                    </EmptyState>
                  ) : (
                    <EmptyState text="Keine Firma gefunden." />
                  )
                }
              </QueryState>
            </section>
          ) : null}
        </>
      )}
      {dialogs}
    </div>
  );
}
