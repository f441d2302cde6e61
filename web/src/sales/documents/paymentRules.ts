// Pure rules of the payment block: which bookings were reversed and which may still
// be, and the question an overpayment asks first.
import { formatEur, type Cents } from '../../shared/money';
import type { PaymentRow } from './documentsApi';

export interface PaymentLine extends PaymentRow {
  /** A counter-booking reverses this payment. */
  reversed: boolean;
  /** A positive payment not yet reversed. */
  correctable: boolean;
}

export function paymentLines(rows: readonly PaymentRow[]): PaymentLine[] {
  const reversed = new Set(rows.filter((p) => p.corrects_id).map((p) => p.corrects_id));
  return rows.map((p) => ({
    ...p,
    reversed: reversed.has(p.id),
    correctable: !p.corrects_id && p.amount_cents > 0 && !reversed.has(p.id),
  }));
}

/** The question before booking more than is open, else null. */
export function overpaymentQuestion(amountCents: number, openCents: number): string | null {
  if (amountCents <= openCents) return null;
  return `Das sind ${formatEur((amountCents - openCents) as Cents)} mehr als offen. Trotzdem buchen?`;
}
