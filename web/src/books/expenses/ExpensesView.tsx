// "Ausgaben": the receipt drop zone (drop, pick or paste anywhere in the view), the
// open items, the recurring contracts and the list; a receipt or "Ausgabe ohne Beleg"
// opens the form. A stored receipt is read by the server (e-invoice exactly, else OCR
// and the AI) and opens the prefilled form; a receipt that cannot be read opens an
// empty form to review, bound to the stored file, with the reason and the hand-entry hint.
import { useEffect, useRef, useState } from 'react';
import { useFrame } from '@/core/frame/frameContext';
import { errorMessage } from '@/shared/backendError';
import { Button } from '@/shared/ui/Button';
import { ExpenseForm, type FormStart } from './ExpenseForm';
import { ExpenseList } from './ExpenseList';
import { useAccounts, useExpenseActions, useExpensesLive } from './expensesApi';
import { OpenItems } from './OpenItems';
import { RecurringSection } from './RecurringSection';

export default function ExpensesView() {
  const { area } = useFrame();
  const actions = useExpenseActions(area);
  useExpensesLive(area);
  // Loaded before a receipt is read, so the prefill can pick the suggested account.
  useAccounts(area, false);
  const [form, setForm] = useState<FormStart | null>(null);
  const [reading, setReading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const picker = useRef<HTMLInputElement>(null);
  // One receipt at a time: ignored while one is read or a form is open.
  const busy = reading || form !== null;

  const intake = async (file: File | undefined) => {
    if (!file || busy) return;
    setReading(true);
    setError(null);
    try {
      const fileId = await actions.storeReceipt(file);
      try {
        const reading = await actions.readReceipt(fileId);
        setForm({ row: null, fileId, status: 'review', reading });
      } catch (e) {
        setForm({ row: null, fileId, status: 'review', notice: `${errorMessage(e)} Der Beleg ist gespeichert — trage die Werte bitte von Hand ein.` });
      }
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setReading(false);
    }
  };

  useEffect(() => {
    const onPaste = (e: ClipboardEvent) => {
      const file = e.clipboardData?.files?.[0];
      if (!file) return;
      e.preventDefault();
      void intake(file);
    };
    window.addEventListener('paste', onPaste);
    return () => window.removeEventListener('paste', onPaste);
  });

  return (
    <div className="space-y-5">
      <h1 className="text-2xl font-semibold tracking-tight">Ausgaben</h1>
      {error ? (
        <div role="alert" className="flex items-start justify-between gap-2 rounded-vk border border-danger/40 bg-danger-soft p-3 text-sm text-danger">
          <span>{error}</span>
          <button type="button" aria-label="Fehlermeldung schließen" onClick={() => setError(null)}>
            ×
          </button>
        </div>
      ) : null}
      {form ? (
        <ExpenseForm key={form.row?.id ?? 'neu'} start={form} onClose={() => setForm(null)} />
      ) : (
        <div
          data-testid="beleg-dropzone"
          className="rounded-vk border-2 border-dashed border-line p-6 text-center text-sm"
          onDragOver={(e) => e.preventDefault()}
          onDrop={(e) => {
            e.preventDefault();
            void intake(e.dataTransfer.files[0]);
          }}
        >
          {reading ? (
            <p>Der Beleg wird gelesen …</p>
          ) : (
            <>
              <p className="font-medium">Beleg hierher ziehen</p>
              <p className="mt-1 text-fg-muted">
                <b>E-Rechnung</b> — als XML oder im ZUGFeRD-PDF — wird strukturiert eingelesen: exakt und ohne KI. Foto oder Screenshot (JPG, PNG) liest die KI aus. Gebucht wird in beiden Fällen erst, wenn du bestätigt hast.
              </p>
              <div className="mt-3 flex justify-center gap-2">
                <Button onClick={() => picker.current?.click()}>Datei wählen</Button>
                <Button variant="ghost" onClick={() => setForm({ row: null })}>
                  Ausgabe ohne Beleg
                </Button>
              </div>
              <input
                ref={picker}
                type="file"
                aria-label="Beleg wählen"
                className="hidden"
                accept="image/*,application/pdf,.pdf,.xml,text/xml,application/xml"
                onChange={(e) => {
                  void intake(e.target.files?.[0]);
                  e.target.value = '';
                }}
              />
            </>
          )}
        </div>
      )}
      <OpenItems />
      <RecurringSection />
      <ExpenseList onOpen={(row) => setForm({ row })} />
    </div>
  );
}
