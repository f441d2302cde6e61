// The payments of a finalised document: each booking with date, amount and who booked
// it, counter-bookings beside what they reverse; "Zahlung erfassen" with the open
// amount prefilled (an overpayment is asked for first and stays visible); a wrong
// booking is reversed by a counter-booking with a reason, never deleted.
import { useState } from 'react';
import { useFrame } from '../../core/frame/frameContext';
import { errorMessage } from '../../shared/backendError';
import { formatDate, today, type CivilDate } from '../../shared/dates';
import { useFeedback } from '../../shared/feedback/feedbackContext';
import { formatEdit, formatEur, parseCentsOrNull, type Cents } from '../../shared/money';
import { Button } from '../../shared/ui/Button';
import { Input } from '../../shared/ui/Input';
import { DateInput } from '../../shared/ui/DateInput';
import { QueryState } from '../../shared/QueryState';
import type { DocumentRow } from './documentRules';
import { usePayments, useDocumentActions, type PaymentRow } from './documentsApi';
import { overpaymentQuestion, paymentLines } from './paymentRules';

export function PaymentBlock({ d, mayBook }: { d: DocumentRow; mayBook: boolean }) {
  const { area } = useFrame();
  const payments = usePayments(area, d.id, true);
  const cancelled = Boolean(d.is_cancelled);
  return (
    <section aria-label="Zahlungen" className="space-y-3 rounded-vk border border-line p-3 text-sm">
      <h2 className="font-medium">Zahlungen</h2>
      <QueryState query={payments} what="Die Zahlungen" isEmpty={() => false}>
        {(rows) => <PaymentList d={d} rows={rows} mayBook={mayBook} />}
      </QueryState>
      {d.overpaid_cents > 0 ? (
        <p className="text-warning">
          {cancelled ? 'Auf die stornierte Rechnung gezahlt' : 'Überzahlung'}: {formatEur(d.overpaid_cents as Cents)} — bitte erstatten oder verrechnen.
        </p>
      ) : null}
      {cancelled ? null : d.open_cents <= 0 ? (
        <p className="font-medium text-success">Vollständig bezahlt.</p>
      ) : mayBook ? (
        <PaymentForm key={d.open_cents} d={d} />
      ) : (
        <p className="text-fg-muted">offen: {formatEur(d.open_cents as Cents)}</p>
      )}
    </section>
  );
}

function PaymentList({ d, rows, mayBook }: { d: DocumentRow; rows: PaymentRow[]; mayBook: boolean }) {
  const { userId } = useFrame();
  const lines = paymentLines(rows);
  if (lines.length === 0) return <p className="text-fg-muted">Noch keine Zahlung gebucht.</p>;
  return (
    <ul className="divide-y divide-line">
      {lines.map((p) => (
        <li key={p.id} className="flex flex-wrap items-center gap-x-3 gap-y-1 py-1.5">
          <span className="w-24 tabular-nums">{formatDate(p.paid_on as CivilDate)}</span>
          <span className={'w-28 text-right tabular-nums ' + (p.amount_cents < 0 || p.reversed ? 'text-fg-muted' : '')}>
            {formatEur(p.amount_cents as Cents)}
          </span>
          <span className="text-xs text-fg-muted">{p.user_id === userId ? 'von dir gebucht' : 'von einem Mitglied gebucht'}</span>
          {p.corrects_id ? <span className="text-xs">Gegenbuchung: {p.grund}</span> : null}
          {p.reversed ? <span className="text-xs text-fg-muted">gegengebucht</span> : null}
          {mayBook && p.correctable ? <CounterBooking d={d} payment={p} /> : null}
        </li>
      ))}
    </ul>
  );
}

function CounterBooking({ d, payment }: { d: DocumentRow; payment: PaymentRow }) {
  const { area } = useFrame();
  const actions = useDocumentActions(area);
  const feedback = useFeedback();
  const [open, setOpen] = useState(false);
  const [reason, setReason] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  if (!open)
    return (
      <Button size="sm" variant="ghost" className="ml-auto" onClick={() => setOpen(true)}>
        Gegenbuchen
      </Button>
    );
  const book = async () => {
    if (!reason.trim()) {
      setError('Bitte einen Grund angeben — er bleibt mit der Gegenbuchung gespeichert.');
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await actions.counterBook(d.id, payment, today(), reason.trim());
      feedback.toast('Gegenbuchung gespeichert.', 'success');
      setOpen(false);
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="flex w-full flex-wrap items-end gap-2">
      <label className="block min-w-[14rem] flex-1">
        <span className="mb-1 block text-xs">Grund der Gegenbuchung</span>
        <Input value={reason} onChange={(e) => setReason(e.target.value)} placeholder="z. B. falschem Beleg zugeordnet" />
      </label>
      <Button size="sm" variant="danger" disabled={busy} onClick={() => void book()}>
        {formatEur(-payment.amount_cents as Cents)} gegenbuchen
      </Button>
      <Button size="sm" variant="ghost" onClick={() => setOpen(false)}>
        Abbrechen
      </Button>
      {error ? (
        <p role="alert" className="w-full text-danger">
          {error}
        </p>
      ) : null}
    </div>
  );
}

function PaymentForm({ d }: { d: DocumentRow }) {
  const { area } = useFrame();
  const actions = useDocumentActions(area);
  const feedback = useFeedback();
  const [amount, setAmount] = useState(formatEdit(d.open_cents as Cents));
  const [date, setDate] = useState<string>(today());
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const book = async () => {
    const c = parseCentsOrNull(amount);
    if (c === null || c <= 0) {
      setError('Bitte einen Betrag über 0 eingeben, etwa 119,00.');
      return;
    }
    const question = overpaymentQuestion(c, d.open_cents);
    if (question && !(await feedback.confirm({ title: question, confirmLabel: 'Trotzdem buchen' }))) return;
    setBusy(true);
    setError(null);
    try {
      await actions.pay(d.id, c, date, question !== null);
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <div aria-label="Zahlung erfassen" role="group" className="space-y-2">
      <h3 className="font-medium">Zahlung erfassen</h3>
      <div className="flex flex-wrap items-end gap-2">
        <label className="block">
          <span className="mb-1 block">Betrag</span>
          <Input value={amount} onChange={(e) => setAmount(e.target.value)} className="w-32" />
        </label>
        <label className="block">
          <span className="mb-1 block">Zahlungsdatum</span>
          <DateInput value={date} allowEmpty={false} onCommit={(day) => day && setDate(day)} className="w-32" />
        </label>
        <Button variant="primary" disabled={busy} onClick={() => void book()}>
          Buchen
        </Button>
        <span className="text-fg-muted">offen: {formatEur(d.open_cents as Cents)}</span>
      </div>
      {error ? (
        <p role="alert" className="text-danger">
          {error}
        </p>
      ) : null}
    </div>
  );
}
