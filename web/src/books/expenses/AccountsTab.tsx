// Settings "Kontenrahmen": the company's chart (the area's own without a company) with
// its editor. Accounts are deactivated, never deleted; the chart editor also sets the
// tax category of revenue accounts, by which the exports find them.
import { useState } from 'react';
import { useFrame } from '@/core/frame/frameContext';
import { errorMessage } from '@/shared/backendError';
import { QueryState } from '@/shared/QueryState';
import { Button } from '@/shared/ui/Button';
import { Input, Label } from '@/shared/ui/Input';
import { Table, Td, Th } from '@/shared/ui/Table';
import { kKindLabels, kindLabel, type AccountRow } from './expenseRules';
import { useAccountActions, useAccounts } from './expensesApi';

const kRevenueCategories = ['standard', 'reduced', 'zero', 'exempt', 'reverse_charge', 'intra_community', 'small_business'];

export default function AccountsTab() {
  const { area } = useFrame();
  const accounts = useAccounts(area);
  const [inactive, setInactive] = useState(false);
  const [editing, setEditing] = useState<AccountRow | 'neu' | null>(null);
  const [error, setError] = useState<string | null>(null);
  return (
    <section className="space-y-3" aria-label="Kontenrahmen">
      <h2 className="text-lg font-semibold">Kontenrahmen</h2>
      <p className="text-sm text-fg-muted">
        Bestimmt, in welcher Zeile der EÜR und unter welcher Kennzahl der Umsatzsteuer-Voranmeldung eine Buchung landet. Welche Konten du brauchst, sagt dir dein Steuerberater — sie unterscheiden sich je Branche.
      </p>
      <div className="flex items-center gap-3">
        <Button variant="primary" onClick={() => setEditing('neu')}>
          Konto anlegen
        </Button>
        <label className="flex items-center gap-2 text-sm">
          <input type="checkbox" checked={inactive} onChange={(e) => setInactive(e.target.checked)} />
          Stillgelegte anzeigen
        </label>
      </div>
      {error ? (
        <div role="alert" className="rounded-vk border border-danger/40 bg-danger-soft p-3 text-sm text-danger">
          {error}
        </div>
      ) : null}
      {editing ? <AccountEditor row={editing === 'neu' ? null : editing} onClose={() => setEditing(null)} onError={setError} /> : null}
      <QueryState query={accounts} what="Kontenrahmen" empty="Noch keine Konten angelegt.">
        {(rows) => (
          <Table caption="Kontenrahmen">
            <thead>
              <tr>
                <Th>Nummer</Th>
                <Th>Bezeichnung</Th>
                <Th>Art</Th>
                <Th>EÜR-Zeile</Th>
                <Th>UStVA</Th>
                <Th />
              </tr>
            </thead>
            <tbody>
              {rows
                .filter((a) => inactive || a.active)
                .map((a) => (
                  <tr key={a.id} className={a.active ? '' : 'opacity-50'}>
                    <Td>{a.code}</Td>
                    <Td>
                      {a.name}
                      {a.active ? null : <span className="ml-2 text-xs text-fg-muted">stillgelegt</span>}
                    </Td>
                    <Td>{kindLabel(a.kind)}</Td>
                    <Td>{a.euer_line ?? '—'}</Td>
                    <Td>{a.ustva_key ?? '—'}</Td>
                    <Td>
                      <Button size="sm" variant="ghost" onClick={() => setEditing(a)}>
                        Ändern
                      </Button>
                    </Td>
                  </tr>
                ))}
            </tbody>
          </Table>
        )}
      </QueryState>
    </section>
  );
}

function AccountEditor({ row, onClose, onError }: { row: AccountRow | null; onClose: () => void; onError: (m: string | null) => void }) {
  const { area } = useFrame();
  const actions = useAccountActions(area);
  const [v, setV] = useState({
    code: row?.code ?? '',
    name: row?.name ?? '',
    kind: row?.kind ?? 'expense',
    tax_category: row?.tax_category ?? '',
    euer_line: row?.euer_line ?? '',
    ustva_key: row?.ustva_key ?? '',
    active: row?.active ?? true,
  });
  const [busy, setBusy] = useState(false);
  const set = (patch: Partial<typeof v>) => setV((o) => ({ ...o, ...patch }));
  const save = async () => {
    setBusy(true);
    onError(null);
    try {
      // An expense account keeps the tax category it has; revenue accounts get theirs here.
      const category = v.kind === 'income' ? v.tax_category || null : (row?.tax_category ?? null);
      await actions.save(row?.id ?? null, {
        code: v.code.trim(),
        name: v.name.trim(),
        kind: v.kind,
        tax_category: category,
        euer_line: v.euer_line.trim() || null,
        ustva_key: v.ustva_key.trim() || null,
        active: v.active,
      });
      onClose();
    } catch (e) {
      onError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  };
  const cls = 'h-9 w-full rounded-vk border border-line bg-surface px-2 text-sm';
  return (
    <fieldset disabled={busy} className="grid gap-3 rounded-vk border border-line p-3 sm:grid-cols-2">
      <legend className="px-1 font-medium">{row ? 'Konto ändern' : 'Neues Konto'}</legend>
      <div>
        <Label htmlFor="k-code">Nummer</Label>
        <Input id="k-code" value={v.code} onChange={(e) => set({ code: e.target.value })} />
      </div>
      <div>
        <Label htmlFor="k-name">Bezeichnung</Label>
        <Input id="k-name" value={v.name} onChange={(e) => set({ name: e.target.value })} />
      </div>
      <div>
        <Label htmlFor="k-kind">Art</Label>
        <select id="k-kind" className={cls} value={v.kind} onChange={(e) => set({ kind: e.target.value })}>
          {Object.entries(kKindLabels).map(([k, label]) => (
            <option key={k} value={k}>
              {label}
            </option>
          ))}
        </select>
      </div>
      {v.kind === 'income' ? (
        <div>
          <Label htmlFor="k-category">Steuerart der Erlöse</Label>
          <select id="k-category" className={cls} value={v.tax_category} onChange={(e) => set({ tax_category: e.target.value })}>
            <option value="">— keine —</option>
            {kRevenueCategories.map((c) => (
              <option key={c} value={c}>
                {c}
              </option>
            ))}
          </select>
        </div>
      ) : null}
      <div>
        <Label htmlFor="k-euer">EÜR-Zeile</Label>
        <Input id="k-euer" placeholder="z. B. 26" value={v.euer_line} onChange={(e) => set({ euer_line: e.target.value })} />
      </div>
      <div>
        <Label htmlFor="k-ustva">UStVA-Kennzahl</Label>
        <Input id="k-ustva" placeholder="z. B. 66" value={v.ustva_key} onChange={(e) => set({ ustva_key: e.target.value })} />
      </div>
      <label className="flex items-center gap-2 text-sm sm:col-span-2">
        <input type="checkbox" checked={v.active} onChange={(e) => set({ active: e.target.checked })} />
        Aktiv — steht bei der Belegerfassung zur Auswahl
      </label>
      <p className="text-xs text-fg-muted sm:col-span-2">
        Ein Konto wird nicht gelöscht, sondern stillgelegt: An ihm hängen gebuchte Ausgaben, und die EÜR braucht die Zeile, in der sie standen.
      </p>
      <div className="flex gap-2 sm:col-span-2">
        <Button variant="primary" disabled={busy || !v.code.trim() || !v.name.trim()} onClick={() => void save()}>
          Speichern
        </Button>
        <Button variant="ghost" onClick={onClose}>
          Abbrechen
        </Button>
      </div>
    </fieldset>
  );
}
