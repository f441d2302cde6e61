// The expense form: every field in its order, the amount rules (gross or tax moves
// net), the plausibility warning with its recalculation, the three buttons of an open
// expense and the one of a confirmed one. Confirming writes the row as "review" and
// then calls confirm_expense; the confirmed row replaces the form. A read receipt
// prefills the form and marks each filled field with where its value came from.
import { useMemo, useState } from 'react';
import { useFrame } from '@/core/frame/frameContext';
import { errorMessage } from '@/shared/backendError';
import { useFeedback } from '@/shared/feedback/feedbackContext';
import { addDays, formatDate, today, type CivilDate } from '@/shared/dates';
import { vatIdBlockingError } from '@/shared/vatId';
import { formatEdit, formatEur, parseCents, type Cents } from '@/shared/money';
import { Button } from '@/shared/ui/Button';
import { Input, Label, Textarea } from '@/shared/ui/Input';
import { useAccounts, useExpenseActions, useSmallBusiness, useSupplierNames, useTaxRates } from './expensesApi';
import {
  categoryOptions,
  isConfirmed,
  isEntertainment,
  kStatusLabels,
  ownsTaxOnPurchase,
  plausibilityProblems,
  rateOn,
  taxInGross,
  type ExpenseRow,
  type ExpenseStatus,
} from './expenseRules';
import { ReceiptReadingPanel } from './ReceiptReadingPanel';
import { prefillFromReading, type Prefill, type ReceiptReading } from './receiptReading';

export interface FormStart {
  row: ExpenseRow | null;
  fileId?: string | null;
  status?: ExpenseStatus;
  notice?: string | null;
  reading?: ReceiptReading | null;
}

const kAdPattern = /meta|facebook|google|tiktok|snap|pinterest/i;
const cls = 'h-9 w-full rounded-vk border border-line bg-surface px-3 text-sm';

function Field({ id, label, hint, source, children }: { id: string; label: string; hint?: string; source?: string; children: React.ReactNode }) {
  return (
    <div>
      <Label htmlFor={id}>{label}</Label>
      {children}
      {source ? (
        <p className="mt-1 text-xs text-accent" data-testid={`${id}-quelle`}>
          {source}
        </p>
      ) : null}
      {hint ? <p className="mt-1 text-xs text-fg-muted">{hint}</p> : null}
    </div>
  );
}

export function ExpenseForm({ start, onClose }: { start: FormStart; onClose: () => void }) {
  const { area } = useFrame();
  const actions = useExpenseActions(area);
  const accounts = (useAccounts(area, false).data ?? []).filter((a) => a.kind === 'expense');
  const small = useSmallBusiness(area).data ?? false;
  const suppliers = useSupplierNames(area).data ?? [];
  const rates = useTaxRates(area).data ?? [];
  const feedback = useFeedback();
  const [row, setRow] = useState<ExpenseRow | null>(start.row);
  const r = start.row;
  // Computed once: accounts that load later do not move fields the person may have changed.
  const [prefill] = useState<Prefill | null>(() => (!r && start.reading ? prefillFromReading(start.reading, accounts, today()) : null));
  const sources = prefill?.sources ?? {};
  const [v, setV] = useState(() => ({
    supplier: r?.supplier ?? '',
    invoice_number: r?.invoice_number ?? '',
    expense_date: r?.expense_date ?? today(),
    faellig_am: r?.faellig_am ?? '',
    paid_on: r?.paid_on ?? '',
    description: r?.description ?? '',
    tax_category: r?.tax_category ?? '',
    steuersatz: r?.steuersatz ?? 19,
    supplier_vat_id: r?.supplier_vat_id ?? '',
    gross: r && r.gross_cents ? formatEdit(r.gross_cents as Cents) : '',
    tax: r && r.tax_cents ? formatEdit(r.tax_cents as Cents) : '',
    net: r && (r.gross_cents || r.net_cents) ? formatEdit(r.net_cents as Cents) : '',
    account_id: r?.account_id ?? '',
    deductible_percent: r?.deductible_percent ?? 100,
    is_private: r?.is_private ?? false,
    ist_werbekosten: r?.ist_werbekosten ?? false,
    notes: r?.notes ?? '',
    ...(prefill ? { ...prefill.values, steuersatz: prefill.values.steuersatz ?? 19 } : {}),
  }));
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const set = (patch: Partial<typeof v>) => setV((old) => ({ ...old, ...patch }));
  // A new expense starts with the company's default category (a Kleinunternehmer's
  // small_business) until one is chosen; the company may load after the form.
  const category = v.tax_category || (small ? 'small_business' : 'standard');
  const confirmed = row ? isConfirmed(row) : false;
  const status: ExpenseStatus = row?.status ?? start.status ?? 'draft';
  const gross = parseCents(v.gross);
  const tax = parseCents(v.tax);
  const net = parseCents(v.net);
  const rate = rateOn(rates, category, v.expense_date);
  const problems = useMemo(() => plausibilityProblems(net, tax, gross, rate), [net, tax, gross, rate]);
  const vatProblem = ownsTaxOnPurchase(category) && v.supplier_vat_id.trim() ? vatIdBlockingError(v.supplier_vat_id) : null;
  const fileId = row?.file_id ?? start.fileId ?? null;

  const record = (wanted: ExpenseStatus) => ({
    supplier: v.supplier.trim() || null,
    invoice_number: v.invoice_number.trim() || null,
    description: v.description.trim() || null,
    expense_date: v.expense_date,
    paid_on: v.paid_on || null,
    faellig_am: v.faellig_am || null,
    gross_cents: gross,
    tax_cents: tax,
    net_cents: net,
    tax_category: category,
    steuersatz: ownsTaxOnPurchase(category) ? v.steuersatz : null,
    supplier_vat_id: ownsTaxOnPurchase(category) ? v.supplier_vat_id.trim() || null : null,
    account_id: v.account_id || null,
    file_id: fileId,
    deductible_percent: v.deductible_percent,
    is_private: v.is_private,
    ist_werbekosten: v.ist_werbekosten,
    notes: v.notes.trim() || null,
    status: wanted === 'confirmed' ? 'review' : wanted,
    ...(!row && start.reading ? { ai_extraction: start.reading.extraktion, ai_confidence: start.reading.extraktion.konfidenz ?? null } : {}),
  });

  const save = async (wanted: ExpenseStatus) => {
    setBusy(true);
    setError(null);
    try {
      const isNew = !row;
      let saved = await actions.save(row?.id ?? null, record(wanted), confirmed);
      if (isNew && fileId) await actions.linkReceipt(fileId, saved.id);
      setRow(saved);
      if (wanted === 'confirmed' && !confirmed) saved = await actions.confirm(saved.id);
      setRow(saved);
      if (!confirmed && wanted !== 'confirmed') onClose();
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  };

  // Saves what the form holds, then makes one review expense per tax rate of the e-invoice.
  const splitByRate = async () => {
    setBusy(true);
    setError(null);
    try {
      const isNew = !row;
      const saved = await actions.save(row?.id ?? null, record('review'), false);
      if (isNew && fileId) await actions.linkReceipt(fileId, saved.id);
      setRow(saved);
      const parts = await actions.splitByRate(saved.id);
      feedback.toast(`${parts.length} Ausgaben angelegt — je Steuersatz eine, alle zu prüfen.`, 'success');
      onClose();
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  };

  const expected = taxInGross(gross, rate);
  const share = v.deductible_percent;
  const confirmTitle = gross === 0 ? 'Ohne Betrag lässt sich nichts bestätigen.' : problems.length || vatProblem ? 'Erst müssen die Zahlen aufgehen — siehe Warnung oben.' : undefined;

  return (
    <section className="space-y-4 rounded-vk border border-line p-4" aria-label="Ausgabe">
      <div className="flex items-baseline justify-between">
        <h2 className="text-lg font-semibold">{row ? 'Ausgabe bearbeiten' : 'Neue Ausgabe'}</h2>
        <span className="text-sm text-fg-muted">Status: {kStatusLabels[status].label}</span>
      </div>
      {start.notice ? <p className="rounded-vk bg-subtle p-3 text-sm">{start.notice}</p> : null}
      {start.reading && !confirmed ? <ReceiptReadingPanel reading={start.reading} busy={busy} onSplit={() => void splitByRate()} /> : null}
      {error ? (
        <div role="alert" className="flex items-start justify-between gap-2 rounded-vk border border-danger/40 bg-danger-soft p-3 text-sm text-danger">
          <span>{error}</span>
          <button type="button" aria-label="Fehlermeldung schließen" onClick={() => setError(null)}>
            ×
          </button>
        </div>
      ) : null}
      {confirmed && row?.confirmed_at ? (
        <p className="rounded-vk border border-line bg-subtle p-3 text-sm">
          Festgeschrieben am {formatDate(row.confirmed_at.slice(0, 10) as CivilDate)}. Beträge, Lieferant, Datum und Konto sind unveränderbar (GoBD) — eine Korrektur erfolgt über eine Gegenbuchung. Änderbar bleiben Zahldatum und Notiz.
        </p>
      ) : null}
      <fieldset disabled={busy} className="grid gap-3 sm:grid-cols-2">
        <Field id="x-supplier" label="Lieferant" source={sources.supplier} hint="Verknüpft mit der Firma gleichen Namens (neu oder bestehend) — sichtbar in deren Firmenansicht.">
          <Input id="x-supplier" list="x-suppliers" value={v.supplier} disabled={confirmed} onChange={(e) => set({ supplier: e.target.value })} />
          <datalist id="x-suppliers">
            {suppliers.map((s) => (
              <option key={s.id} value={s.name} />
            ))}
          </datalist>
        </Field>
        <Field id="x-number" label="Rechnungsnummer" source={sources.invoice_number}>
          <Input id="x-number" value={v.invoice_number} disabled={confirmed} onChange={(e) => set({ invoice_number: e.target.value })} />
        </Field>
        <Field id="x-date" label="Rechnungsdatum" source={sources.expense_date}>
          <Input id="x-date" type="date" value={v.expense_date} disabled={confirmed} onChange={(e) => set({ expense_date: e.target.value })} />
        </Field>
        <Field id="x-due" label="Fällig am" source={sources.faellig_am} hint="Das Zahlungsziel. Steht im Kalender und erinnert vorher — leer lassen, wenn sofort fällig.">
          <Input id="x-due" type="date" value={v.faellig_am} onChange={(e) => set({ faellig_am: e.target.value })} />
          <div className="mt-1 flex gap-1">
            {[14, 30, 100].map((n) => (
              <Button key={n} size="sm" variant="ghost" title={`${n} Tage nach dem Rechnungsdatum`} onClick={() => set({ faellig_am: addDays(v.expense_date as CivilDate, n) })}>
                +{n} T
              </Button>
            ))}
          </div>
        </Field>
        <Field id="x-paid" label="Bezahlt am" hint="Zählt für die EÜR (Abfluss). Die Vorsteuer hängt am Rechnungsdatum, nicht an der Zahlung.">
          <Input id="x-paid" type="date" value={v.paid_on} onChange={(e) => set({ paid_on: e.target.value })} />
        </Field>
        <Field id="x-description" label="Beschreibung">
          <Input id="x-description" placeholder="Wofür war das?" value={v.description} disabled={confirmed} onChange={(e) => set({ description: e.target.value })} />
        </Field>
        <Field id="x-category" label="Steuersatz">
          <select id="x-category" className={cls} value={category} disabled={confirmed} onChange={(e) => set({ tax_category: e.target.value })}>
            {categoryOptions(small).map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </select>
        </Field>
        {ownsTaxOnPurchase(category) ? (
          <>
            <Field id="x-owed" label="Geschuldete Umsatzsteuer">
              <select id="x-owed" className={cls} value={v.steuersatz} disabled={confirmed} onChange={(e) => set({ steuersatz: Number(e.target.value) })}>
                <option value={19}>19 %</option>
                <option value={7}>7 %</option>
                <option value={0}>0 % (§ 4b)</option>
              </select>
            </Field>
            <Field id="x-vat" label="USt-IdNr. des Lieferanten" hint={vatProblem ?? undefined}>
              <Input id="x-vat" value={v.supplier_vat_id} disabled={confirmed} aria-invalid={vatProblem ? true : undefined} onChange={(e) => set({ supplier_vat_id: e.target.value })} />
            </Field>
          </>
        ) : null}
        <Field id="x-gross" label="Brutto" source={sources.gross} hint="Der Betrag, der auf dem Beleg unten steht.">
          <Input id="x-gross" inputMode="decimal" value={v.gross} disabled={confirmed} onChange={(e) => set({ gross: e.target.value, net: formatEdit((parseCents(e.target.value) - tax) as Cents) })} />
        </Field>
        <Field id="x-tax" label="Umsatzsteuer" source={sources.tax}>
          <Input id="x-tax" inputMode="decimal" value={v.tax} disabled={confirmed} onChange={(e) => set({ tax: e.target.value, net: formatEdit((gross - parseCents(e.target.value)) as Cents) })} />
        </Field>
        <Field id="x-net" label="Netto">
          <Input id="x-net" inputMode="decimal" value={v.net} disabled={confirmed} onChange={(e) => set({ net: e.target.value })} />
        </Field>
        <Field id="x-account" label="Konto" hint={prefill?.suggestion ? `KI-Vorschlag: „${prefill.suggestion}"` : 'Auf welches Aufwandskonto gehört die Ausgabe?'}>
          <select
            id="x-account"
            className={cls}
            value={v.account_id}
            disabled={confirmed}
            onChange={(e) => {
              const a = accounts.find((x) => x.id === e.target.value);
              set({ account_id: e.target.value, deductible_percent: isEntertainment(a?.name) ? 70 : 100 });
            }}
          >
            <option value="">— noch nicht zugeordnet —</option>
            {accounts.map((a) => (
              <option key={a.id} value={a.id}>
                {a.code} {a.name}
              </option>
            ))}
          </select>
        </Field>
        <Field id="x-share" label="Abziehbarer Anteil" hint="Bewirtung: 70 %. Alles andere in der Regel 100 %.">
          <Input id="x-share" type="number" min={0} max={100} value={v.deductible_percent} disabled={confirmed} onChange={(e) => set({ deductible_percent: Math.min(100, Math.max(0, Math.round(Number(e.target.value) || 0))) })} />
          {share < 100 ? <p className="mt-1 text-xs">Von {formatEur(net as Cents)} netto werden {formatEur(Math.round((net * share) / 100) as Cents)} als Betriebsausgabe angesetzt.</p> : null}
        </Field>
      </fieldset>
      <label className="flex items-center gap-2 text-sm">
        <input type="checkbox" checked={v.is_private} disabled={confirmed || busy} onChange={(e) => set({ is_private: e.target.checked })} />
        Privat — nicht betrieblich <span className="text-fg-muted">(zählt weder in der EÜR noch bei der Vorsteuer, bleibt aber dokumentiert)</span>
      </label>
      <label className="flex items-center gap-2 text-sm">
        <input type="checkbox" checked={v.ist_werbekosten} disabled={confirmed || busy} onChange={(e) => set({ ist_werbekosten: e.target.checked })} />
        Läuft schon über ein Werbekonto{' '}
        <span className="text-fg-muted">(bleibt für die EÜR vollständig stehen, zählt aber nicht noch einmal im Gewinn — dort steckt die Ausgabe bereits in den Werbekosten)</span>
      </label>
      {!v.ist_werbekosten && kAdPattern.test(v.supplier) ? (
        <p className="text-sm text-warning">„{v.supplier}" sieht nach einem Werbeanbieter aus. Wenn dieses Konto unter Gewinn → Werbekonten verbunden ist, zählt die Ausgabe sonst doppelt.</p>
      ) : null}
      <Field id="x-notes" label="Notiz">
        <Textarea id="x-notes" value={v.notes} disabled={busy} onChange={(e) => set({ notes: e.target.value })} />
      </Field>
      {!confirmed && problems.length > 0 && gross !== 0 ? (
        <div role="alert" className="space-y-1 rounded-vk border border-warning/40 bg-warning-soft p-3 text-sm">
          <p className="font-medium">Die Zahlen gehen nicht auf</p>
          {problems.map((p) => (
            <p key={p}>{p}</p>
          ))}
          <Button size="sm" onClick={() => set({ tax: formatEdit(expected as Cents), net: formatEdit((gross - expected) as Cents) })}>
            Aus Brutto und {rate} % neu berechnen
          </Button>
        </div>
      ) : null}
      <div className="flex flex-wrap items-center gap-2">
        {confirmed ? (
          <Button variant="primary" disabled={busy} onClick={() => void save(status)}>
            Zahldatum und Notiz speichern
          </Button>
        ) : (
          <>
            <Button disabled={busy} onClick={() => void save('draft')}>
              Als Entwurf sichern
            </Button>
            <Button disabled={busy} onClick={() => void save('review')}>
              Zur Prüfung vormerken
            </Button>
            <span title={confirmTitle}>
              <Button variant="primary" disabled={busy || confirmTitle !== undefined} onClick={() => void save('confirmed')}>
                Bestätigen und buchen
              </Button>
            </span>
          </>
        )}
        <Button variant="ghost" disabled={busy} onClick={onClose}>
          Schließen
        </Button>
      </div>
      {!confirmed ? <p className="text-xs text-fg-muted">Bestätigte Ausgaben fließen in EÜR, Umsatzsteuervoranmeldung und DATEV-Export — und sind danach unveränderbar.</p> : null}
    </section>
  );
}
