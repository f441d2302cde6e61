// The quick capture's rules: purchase date, payment days and due date move together,
// the reminders it offers, and what saving needs. Pure functions.
import { addDays, daysBetween, type CivilDate } from '@/shared/dates';

export const kDefaultReminders = [1440, 10080];
export const kReminderSuggestions = [1440, 4320, 10080, 20160, 43200];

/** The rates the dialog offers; a purchase from another member state is an acquisition (§ 1a). */
export const kQuickRates = [
  { value: 'standard', label: '19 % (Regelsatz)' },
  { value: 'reduced', label: '7 % (ermässigt)' },
  { value: 'zero', label: '0 %' },
  { value: 'exempt', label: 'steuerfrei' },
  { value: 'reverse_charge', label: 'Reverse-Charge' },
  { value: 'intra_community_acquisition', label: 'Innergemeinschaftlicher Erwerb (§1a)' },
];

export interface Timing {
  purchase: CivilDate;
  days: number;
  due: CivilDate;
}

/** Typing days sets the due date from the purchase date. */
export const withDays = (t: Timing, days: number): Timing => ({ ...t, days, due: addDays(t.purchase, days) });
/** Picking a due date sets the days to the difference. */
export const withDue = (t: Timing, due: CivilDate): Timing => ({ ...t, due, days: daysBetween(t.purchase, due) });
/** A new purchase date moves the due date by the same days. */
export const withPurchase = (t: Timing, purchase: CivilDate): Timing => ({ ...t, purchase, due: addDays(purchase, t.days) });

/** The rate read from a receipt: 7 → reduced, 0 → zero, else unchanged. */
export function rateFromExtraction(rate: number | null | undefined, current: string): string {
  if (rate === 7) return 'reduced';
  if (rate === 0) return 'zero';
  return current;
}

/** Why the capture cannot be saved yet, or null. */
export function quickCaptureError(grossCents: number, supplier: string, description: string): string | null {
  if (!grossCents) return 'Ohne Betrag lässt sich keine Ausgabe buchen.';
  if (!supplier.trim() && !description.trim()) return 'Trag wenigstens einen Lieferanten oder eine Beschreibung ein.';
  return null;
}

/** "1 Tag", "3 Tage", "1 Woche", "2 Wochen", "30 Tage" for minutes before the due date. */
export function reminderLabel(minutes: number): string {
  const days = minutes / 1440;
  if (days === 7 || days === 14) return days === 7 ? '1 Woche vorher' : '2 Wochen vorher';
  return days === 1 ? '1 Tag vorher' : `${days} Tage vorher`;
}
