// "Zahlung erfassen": amount prefilled with the open amount, today's date; the block
// starts afresh whenever the open amount changes.
import { useState } from 'react';
import { useFrame } from '../../core/frame/frameContext';
import { errorMessage } from '../../shared/backendError';
import { today } from '../../shared/dates';
import { formatEdit, formatEur, parseCentsOrNull, type Cents } from '../../shared/money';
import { Button } from '../../shared/ui/Button';
import { Input } from '../../shared/ui/Input';
import type { DocumentRow } from './documentRules';
import { useDocumentActions } from './documentsApi';
import { DateInput } from '../../shared/ui/DateInput';

export function PaymentBlock({ d }: { d: DocumentRow }) {
  if (d.open_cents <= 0) return <p className="text-sm font-medium text-success">Vollständig bezahlt.</p>;
  return <PaymentForm key={d.open_cents} d={d} />;
}

function PaymentForm({ d }: { d: DocumentRow }) {
  const { area } = useFrame();
  const actions = useDocumentActions(area);
  const [amount, setAmount] = useState(formatEdit(d.open_cents as Cents));
  const [date, setDate] = useState<string>(today());
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const book = async () => {
    const c = parseCentsOrNull(amount);
    if (c === null || c <= 0) return;
    setBusy(true);
    setError(null);
    try {
      await actions.pay(d.id, c, date);
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <section aria-label="Zahlung erfassen" className="space-y-2 rounded-vk border border-line p-3 text-sm">
      <h2 className="font-medium">Zahlung erfassen</h2>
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
    </section>
  );
}
