// What hangs on a person or a firm in other parts: orders, invoices, shop orders, mail
// threads, deals, appointments, expenses. A section shows only when it has entries.
import type { ReactNode } from 'react';
import { formatDate, parseCivilDate } from '../../shared/dates';
import { cents, formatEur } from '../../shared/money';
import type { CompanyRelations, ContactRelations } from './addressBookApi';
import { cardName } from './addressRules';

function Section({ title, count, children }: { title: string; count: number; children: ReactNode }) {
  if (count === 0) return null;
  return (
    <section className="space-y-1">
      <h3 className="text-sm font-semibold text-fg">
        {title} <span className="font-normal text-fg-muted">({count})</span>
      </h3>
      <ul className="divide-y divide-line rounded-vk border border-line text-sm">{children}</ul>
    </section>
  );
}

function Row({ onClick, children }: { onClick?: () => void; children: ReactNode }) {
  const body = <span className="flex w-full items-center justify-between gap-3 px-3 py-1.5 text-left">{children}</span>;
  return <li>{onClick ? <button type="button" className="w-full hover:bg-subtle" onClick={onClick}>{body}</button> : body}</li>;
}

const day = (v: string | null) => {
  const d = v ? parseCivilDate(v.slice(0, 10)) : null;
  return d ? formatDate(d) : '';
};
const money = (v: number | null) => (typeof v === 'number' && Number.isInteger(v) ? formatEur(cents(v)) : '');

type Open = (type: string, id: string) => void;

function Orders({ rows, open }: { rows: ContactRelations['orders']; open: Open }) {
  return (
    <Section title="Aufträge" count={rows.length}>
      {rows.map((o) => (
        <Row key={o.id} onClick={() => open('order', o.id)}>
          <span>{o.title || '(ohne Titel)'}</span>
          <span className="text-fg-muted">{o.summe_cents && o.summe_cents > 0 ? money(o.summe_cents) : ''}</span>
        </Row>
      ))}
    </Section>
  );
}

function Invoices({ rows, open }: { rows: ContactRelations['documents']; open: Open }) {
  return (
    <Section title="Rechnungen" count={rows.length}>
      {rows.map((d) => (
        <Row key={d.id} onClick={() => open('invoice', d.id)}>
          <span>{d.number || '(Entwurf)'}</span>
          <span className="text-fg-muted">
            {day(d.issue_date)} {money(d.total_gross_cents)}
          </span>
        </Row>
      ))}
    </Section>
  );
}

function Threads({ rows, open }: { rows: ContactRelations['threads']; open: Open }) {
  return (
    <Section title="Mails" count={rows.length}>
      {rows.map((t) => (
        <Row key={t.id} onClick={() => open('mail_thread', t.id)}>
          <span className={t.unread ? 'font-semibold' : ''}>{t.subject || '(kein Betreff)'}</span>
          <span className="text-fg-muted">{day(t.last_at)}</span>
        </Row>
      ))}
    </Section>
  );
}

export function ContactRelationSections({ data, open }: { data: ContactRelations; open: Open }) {
  return (
    <div className="space-y-3">
      <Orders rows={data.orders} open={open} />
      <Invoices rows={data.documents} open={open} />
      <Section title="Shop-Bestellungen" count={data.shopOrders.length}>
        {data.shopOrders.map((s) => (
          <Row key={s.id}>
            <span>{s.order_number || '(ohne Nummer)'}</span>
            <span className="text-fg-muted">
              {day(s.placed_at)} {money(s.gross_cents)}
            </span>
          </Row>
        ))}
      </Section>
      <Threads rows={data.threads} open={open} />
      <Section title="Pipeline-Deals" count={data.deals.length}>
        {data.deals.map((d) => (
          <Row key={d.id} onClick={() => open('deal', d.id)}>
            <span>
              {d.title || '(ohne Titel)'}
              {d.closed_at ? ' · abgeschlossen' : ''}
            </span>
            <span className="text-fg-muted">{d.value_cents && d.value_cents > 0 ? money(d.value_cents) : ''}</span>
          </Row>
        ))}
      </Section>
      <Section title="Termine" count={data.events.length}>
        {data.events.map((e) => (
          <Row key={e.id} onClick={() => open('calendar_event', e.id)}>
            <span>{e.title || '(ohne Titel)'}</span>
            <span className="text-fg-muted">{day(e.starts_at)}</span>
          </Row>
        ))}
      </Section>
    </div>
  );
}

export function CompanyRelationSections({ data, open }: { data: CompanyRelations; open: Open }) {
  return (
    <div className="space-y-3">
      <Section title="Kontakte" count={data.contacts.length}>
        {data.contacts.map((c) => (
          <Row key={c.id} onClick={() => open('contact', c.id)}>
            <span>{cardName(c)}</span>
            <span className="text-fg-muted">{c.position ?? ''}</span>
          </Row>
        ))}
      </Section>
      <Threads rows={data.threads} open={open} />
      <Orders rows={data.orders} open={open} />
      <Invoices rows={data.documents} open={open} />
      <Section title="Ausgaben" count={data.expenses.length}>
        {data.expenses.map((x) => (
          <Row key={x.id} onClick={() => open('expense', x.id)}>
            <span>{x.description || x.supplier || '(ohne Titel)'}</span>
            <span className="text-fg-muted">
              {day(x.expense_date)} {money(x.gross_cents)}
            </span>
          </Row>
        ))}
      </Section>
    </div>
  );
}
