// "Ausgabe erfassen": the quick capture a task or a calendar event hosts. It saves
// through the expenses' save path with the gross amount only (the server completes
// net and tax from the rate), status "review", the caller's task or event, the
// reminders and the receipt (uploaded or an existing file of the area). An uploaded
// receipt is read by the server and fills what is still empty.
import { useQuery } from '@tanstack/react-query';
import { useState } from 'react';
import type { AreaRow } from '@/core/company/rows';
import { clientForArea } from '@/core/backend/clientRegistry';
import { dataOrThrow, errorMessage } from '@/shared/backendError';
import { formatDate, today, type CivilDate } from '@/shared/dates';
import { useFeedback } from '@/shared/feedback/feedbackContext';
import { formatEdit, formatEur, parseCents, type Cents } from '@/shared/money';
import { Button } from '@/shared/ui/Button';
import { Input, Label } from '@/shared/ui/Input';
import { Modal } from '@/shared/ui/Modal';
import { categoryRate, plausibilityProblems, taxInGross } from './expenseRules';
import { useExpenseActions } from './expensesApi';
import { kDefaultReminders, kQuickRates, kReminderSuggestions, quickCaptureError, rateFromExtraction, reminderLabel, withDays, withDue, withPurchase, type Timing } from './quickCaptureRules';
import type { ReceiptReading } from './receiptReading';

export interface QuickCaptureProps {
  area: AreaRow;
  taskId?: string | null;
  eventId?: string | null;
  /** The caller's suggestion for the description (the task's or event's title). */
  suggestion?: string;
  onClose: () => void;
}

/** The entry line the hosts show before opening the dialog. */
export const kQuickCaptureInvitation = 'Etwas gekauft oder bezahlt? Als Ausgabe erfassen — mit Zahlungsziel und Beleg.';

function useRecentFiles(area: AreaRow, enabled: boolean) {
  return useQuery({
    queryKey: ['files', area.id, 'recent-300'],
    enabled,
    queryFn: async () =>
      dataOrThrow(
        await clientForArea(area.id).from('files').select('id, name').eq('workspace_id', area.id).is('deleted_at', null).order('created_at', { ascending: false }).limit(300),
      ) as { id: string; name: string }[],
  });
}

export function QuickCaptureDialog({ area, taskId = null, eventId = null, suggestion = '', onClose }: QuickCaptureProps) {
  const actions = useExpenseActions(area);
  const feedback = useFeedback();
  const [supplier, setSupplier] = useState('');
  const [number, setNumber] = useState('');
  const [description, setDescription] = useState(suggestion);
  const [amount, setAmount] = useState('');
  const [rate, setRate] = useState('standard');
  const [timing, setTiming] = useState<Timing>(() => withDays({ purchase: today(), days: 14, due: today() }, 14));
  const [withDueDate, setWithDueDate] = useState(true);
  const [reminders, setReminders] = useState<number[]>(kDefaultReminders);
  const [fileId, setFileId] = useState<string | null>(null);
  const [fileName, setFileName] = useState('');
  const [readNote, setReadNote] = useState<string | null>(null);
  const [linking, setLinking] = useState(false);
  const [filter, setFilter] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const files = useRecentFiles(area, linking);
  const gross = parseCents(amount);
  const tax = taxInGross(gross, categoryRate(rate));
  const problem = plausibilityProblems(gross - tax, tax, gross, categoryRate(rate))[0];

  // A read receipt fills only empty fields, always the purchase date, the due date when
  // not before it, and the rate from the read rate.
  const apply = (reading: ReceiptReading) => {
    const x = reading.extraktion;
    if (!supplier.trim() && x.lieferant) setSupplier(x.lieferant);
    if (!number.trim() && x.rechnungsnummer) setNumber(x.rechnungsnummer);
    if (!amount.trim() && typeof x.brutto_cent === 'number' && x.brutto_cent) setAmount(formatEdit(x.brutto_cent as Cents));
    const day = (x.rechnungsdatum ?? x.datum ?? null) as CivilDate | null;
    if (day) {
      const moved = withPurchase(timing, day);
      setTiming(x.faellig_am && x.faellig_am >= day ? withDue(moved, x.faellig_am as CivilDate) : moved);
    }
    setRate((r) => rateFromExtraction(x.steuersatz, r));
    setReadNote(reading.art === 'erechnung' ? 'Werte strukturiert aus der E-Rechnung gelesen.' : 'Werte von der Bilderkennung vorgeschlagen — bitte prüfen.');
  };

  const upload = async (file: File | undefined) => {
    if (!file) return;
    setBusy(true);
    setReadNote(null);
    try {
      const id = await actions.storeReceipt(file);
      setFileId(id);
      setFileName(file.name);
      try {
        apply(await actions.readReceipt(id));
      } catch (e) {
        setReadNote(`Der Beleg ist gespeichert, aber nicht lesbar gewesen: ${errorMessage(e)} Trag die Werte einfach von Hand ein.`);
      }
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  };

  const save = async () => {
    const refused = quickCaptureError(gross, supplier, description);
    if (refused) {
      setError(refused);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const row = await actions.save(
        null,
        {
          supplier: supplier.trim() || null,
          invoice_number: number.trim() || null,
          description: description.trim() || null,
          expense_date: timing.purchase,
          faellig_am: withDueDate ? timing.due : null,
          gross_cents: gross,
          net_cents: 0,
          tax_cents: 0,
          tax_category: rate,
          file_id: fileId,
          status: 'review',
          task_id: taskId,
          event_id: eventId,
          reminders: withDueDate ? reminders : null,
        },
        false,
      );
      if (fileId) await actions.linkReceipt(fileId, row.id);
      feedback.toast(withDueDate ? `Ausgabe erfasst — fällig am ${formatDate(timing.due)}, steht im Kalender.` : 'Ausgabe erfasst.', 'success');
      onClose();
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  };

  const cls = 'h-9 w-full rounded-vk border border-line bg-surface px-2 text-sm';
  return (
    <Modal title="Ausgabe erfassen" description="Landet in den Ausgaben — als „zu prüfen“, nicht festgeschrieben." onClose={onClose} outsideCloses={false} className="w-[36rem] max-w-[95vw]">
      <fieldset disabled={busy} className="grid gap-3 sm:grid-cols-2">
        <div className="sm:col-span-2">
          <p className="mb-1 text-sm font-medium">Beleg</p>
          {fileId ? (
            <>
              <p className="text-sm">{fileName}</p>
              {readNote ? <p className="mt-1 text-xs text-fg-muted">{readNote}</p> : null}
            </>
          ) : (
            <div className="flex gap-2">
              <label className="inline-flex h-8 cursor-pointer items-center rounded-vk border border-line px-3 text-sm">
                Hochladen
                <input type="file" className="hidden" accept="image/*,application/pdf,.pdf,.xml" onChange={(e) => void upload(e.target.files?.[0])} />
              </label>
              <Button size="sm" variant="ghost" onClick={() => setLinking(!linking)}>
                Vorhandenes verknüpfen
              </Button>
            </div>
          )}
          {linking && !fileId ? (
            <div className="mt-2 space-y-1" aria-label="Dokument verknüpfen">
              <Input aria-label="Dokument verknüpfen" placeholder="Dateiname…" value={filter} onChange={(e) => setFilter(e.target.value)} />
              {files.isPending ? <p className="text-xs text-fg-muted">Dateien werden geladen …</p> : null}
              {files.error ? <p className="text-xs text-danger">Dateien: nicht geladen. {errorMessage(files.error)}</p> : null}
              <ul className="max-h-40 overflow-auto text-sm">
                {(files.data ?? [])
                  .filter((f) => f.name.toLowerCase().includes(filter.trim().toLowerCase()))
                  .map((f) => (
                    <li key={f.id}>
                      <button type="button" className="w-full truncate px-1 py-0.5 text-left hover:bg-subtle" onClick={() => (setFileId(f.id), setFileName(f.name))}>
                        {f.name}
                      </button>
                    </li>
                  ))}
              </ul>
            </div>
          ) : null}
        </div>
        <div>
          <Label htmlFor="q-supplier">Lieferant</Label>
          <Input id="q-supplier" value={supplier} onChange={(e) => setSupplier(e.target.value)} />
        </div>
        <div>
          <Label htmlFor="q-number">Rechnungsnummer</Label>
          <Input id="q-number" value={number} onChange={(e) => setNumber(e.target.value)} />
        </div>
        <div className="sm:col-span-2">
          <Label htmlFor="q-description">Beschreibung</Label>
          <Input id="q-description" value={description} onChange={(e) => setDescription(e.target.value)} />
        </div>
        <div>
          <Label htmlFor="q-amount">Betrag brutto</Label>
          <Input id="q-amount" inputMode="decimal" value={amount} onChange={(e) => setAmount(e.target.value)} />
        </div>
        <div>
          <Label htmlFor="q-rate">Steuersatz</Label>
          <select id="q-rate" className={cls} value={rate} onChange={(e) => setRate(e.target.value)}>
            {kQuickRates.map((r) => (
              <option key={r.value} value={r.value}>
                {r.label}
              </option>
            ))}
          </select>
        </div>
        <p className="text-xs text-fg-muted sm:col-span-2">
          Netto {formatEur((gross - tax) as Cents)} · Umsatzsteuer {formatEur(tax as Cents)} · Brutto {formatEur(gross as Cents)}
          {problem ? <span className="block text-warning">{problem}</span> : null}
        </p>
        <div>
          <Label htmlFor="q-bought">Gekauft am</Label>
          <Input id="q-bought" type="date" value={timing.purchase} onChange={(e) => e.target.value && setTiming(withPurchase(timing, e.target.value as CivilDate))} />
        </div>
        <div>
          <Label htmlFor="q-days">Zahlungsziel</Label>
          <Input id="q-days" type="number" value={timing.days} onChange={(e) => setTiming(withDays(timing, Math.round(Number(e.target.value) || 0)))} />
        </div>
        <div>
          <Label htmlFor="q-due">Fällig am</Label>
          <Input
            id="q-due"
            type="date"
            value={withDueDate ? timing.due : ''}
            onChange={(e) => {
              setWithDueDate(Boolean(e.target.value));
              if (e.target.value) setTiming(withDue(timing, e.target.value as CivilDate));
            }}
          />
        </div>
        {withDueDate ? (
          <div className="sm:col-span-2">
            <p className="mb-1 text-sm font-medium">Erinnerung an die Zahlung</p>
            <div className="flex flex-wrap gap-2 text-sm">
              {kReminderSuggestions.map((m) => (
                <label key={m} className="flex items-center gap-1">
                  <input type="checkbox" checked={reminders.includes(m)} onChange={(e) => setReminders(e.target.checked ? [...reminders, m].sort((a, b) => a - b) : reminders.filter((x) => x !== m))} />
                  {reminderLabel(m)}
                </label>
              ))}
            </div>
          </div>
        ) : null}
      </fieldset>
      {error ? (
        <p role="alert" className="mt-3 text-sm text-danger">
          {error}
        </p>
      ) : null}
      <div className="mt-4 flex justify-end gap-2">
        <Button variant="ghost" onClick={onClose}>
          Abbrechen
        </Button>
        <Button variant="primary" disabled={busy} onClick={() => void save()}>
          Ausgabe erfassen
        </Button>
      </div>
    </Modal>
  );
}
