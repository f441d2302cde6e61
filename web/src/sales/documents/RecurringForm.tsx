// "Neues Abo" / "Abo ändern": name, recipient, interval, dates, lines and switches.
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { clientForArea } from '../../core/backend/clientRegistry';
import { useFrame } from '../../core/frame/frameContext';
import { dataOrThrow, errorMessage } from '../../shared/backendError';
import { today } from '../../shared/dates';
import { formatEdit, formatEur, parseCentsOrNull, type Cents } from '../../shared/money';
import { Button } from '../../shared/ui/Button';
import { Input } from '../../shared/ui/Input';
import { Modal } from '../../shared/ui/Modal';
import { parseQuantity, templateNet, type TemplateLine } from './documentRules';
import { docKeys, useContactOptions, type RecurringRow } from './documentsApi';
import { DateInput } from '../../shared/ui/DateInput';

const newLine = (): TemplateLine => ({ description: '', quantity: 1, unit: 'Stück', unit_price_net_cents: 0, tax_category: 'standard' });

export function RecurringForm({ sub, onClose }: { sub: RecurringRow | null; onClose: () => void }) {
  const { area } = useFrame();
  const contacts = useContactOptions(area);
  const qc = useQueryClient();
  const [name, setName] = useState(sub?.name ?? '');
  const [contactId, setContactId] = useState(sub?.contact_id ?? '');
  const [interval, setInterval] = useState(sub?.interval_months ?? 1);
  const [nextRun, setNextRun] = useState<string>(sub?.next_run ?? today());
  const [endsOn, setEndsOn] = useState(sub?.ends_on ?? '');
  const [lines, setLines] = useState<TemplateLine[]>(sub?.template?.length ? sub.template : [newLine()]);
  const [autoFinalize, setAutoFinalize] = useState(sub?.auto_finalize ?? false);
  const [autoSend, setAutoSend] = useState(sub?.auto_send ?? false);
  const [active, setActive] = useState(sub?.active ?? true);
  const [error, setError] = useState<string | null>(null);
  const kept = lines.filter((l) => l.description.trim());
  const setLine = (i: number, patch: Partial<TemplateLine>) => setLines(lines.map((l, j) => (j === i ? { ...l, ...patch } : l)));

  const saveAll = async () => {
    const missing = !name.trim() ? 'eine Bezeichnung' : !contactId ? 'ein Empfänger' : kept.length === 0 ? 'mindestens eine Position' : null;
    if (missing) {
      setError(`Es fehlt noch: ${missing}`);
      return;
    }
    const contact = contacts.data?.find((c) => c.id === contactId);
    const row = {
      workspace_id: area.id,
      name: name.trim(),
      contact_id: contactId,
      company_id: contact?.company_id ?? null,
      template: kept,
      interval_months: Math.max(1, interval),
      next_run: nextRun,
      ends_on: endsOn || null,
      auto_finalize: autoFinalize,
      auto_send: autoFinalize && autoSend,
      active,
    };
    try {
      const c = clientForArea(area.id).from('recurring_invoices');
      dataOrThrow(sub ? await c.update(row).eq('id', sub.id) : await c.insert(row));
      await qc.invalidateQueries({ queryKey: docKeys.recurring(area.id) });
      onClose();
    } catch (e) {
      setError(errorMessage(e));
    }
  };

  return (
    <Modal title={sub ? 'Abo ändern' : 'Neues Abo'} onClose={onClose} className="w-[40rem] max-w-[95vw]">
      <div className="space-y-3 text-sm">
        <label className="block">
          Bezeichnung
          <Input value={name} onChange={(e) => setName(e.target.value)} />
        </label>
        <label className="block">
          Empfänger
          <select className="h-9 w-full rounded-vk border border-line bg-surface px-2" value={contactId} onChange={(e) => setContactId(e.target.value)}>
            <option value="">— keiner —</option>
            {(contacts.data ?? []).map((c) => (
              <option key={c.id} value={c.id}>
                {c.name}
              </option>
            ))}
          </select>
        </label>
        <div className="grid grid-cols-3 gap-2">
          <label className="block">
            Alle … Monate
            <Input type="number" min={1} value={interval} onChange={(e) => setInterval(Math.max(1, Number(e.target.value) || 1))} />
          </label>
          <label className="block">
            Nächste Rechnung
            <DateInput value={nextRun} allowEmpty={false} onCommit={(day) => day && setNextRun(day)} />
          </label>
          <label className="block">
            Endet am
            <DateInput value={endsOn} onCommit={(day) => setEndsOn(day ?? '')} />
          </label>
        </div>
        {lines.map((l, i) => (
          <div key={i} className="grid grid-cols-[1fr_5rem_7rem] gap-2">
            <Input aria-label="Beschreibung" value={l.description} onChange={(e) => setLine(i, { description: e.target.value })} />
            <Input aria-label="Menge" defaultValue={String(l.quantity).replace('.', ',')} onBlur={(e) => {
              const q = parseQuantity(e.target.value);
              if (q === null) e.target.value = String(l.quantity).replace('.', ',');
              else setLine(i, { quantity: q });
            }} />
            <Input aria-label="Einzelpreis netto" defaultValue={formatEdit(l.unit_price_net_cents as Cents)} onBlur={(e) => {
              const c = parseCentsOrNull(e.target.value);
              if (c === null) e.target.value = formatEdit(l.unit_price_net_cents as Cents);
              else setLine(i, { unit_price_net_cents: c });
            }} />
          </div>
        ))}
        <Button size="sm" onClick={() => setLines([...lines, newLine()])}>
          Position hinzufügen
        </Button>
        <p>Summe je Rechnung: {formatEur(templateNet(kept) as Cents)} netto</p>
        <label className="flex items-center gap-2">
          <input type="checkbox" checked={autoFinalize} onChange={(e) => {
            setAutoFinalize(e.target.checked);
            if (!e.target.checked) setAutoSend(false);
          }} />
          Automatisch festschreiben — sonst entsteht ein Entwurf, den du prüfst
        </label>
        <label className="flex items-center gap-2">
          <input type="checkbox" checked={autoSend} disabled={!autoFinalize} onChange={(e) => setAutoSend(e.target.checked)} />
          Und gleich versenden
        </label>
        <label className="flex items-center gap-2">
          <input type="checkbox" checked={active} onChange={(e) => setActive(e.target.checked)} />
          Laufend
        </label>
        {error ? <p role="alert" className="text-danger">{error}</p> : null}
        <div className="flex justify-end gap-2">
          <Button variant="ghost" onClick={onClose}>
            Abbrechen
          </Button>
          <Button variant="primary" onClick={() => void saveAll()}>
            Speichern
          </Button>
        </div>
      </div>
    </Modal>
  );
}
