// The lines of a document. Each field saves when left and only when changed; invalid
// input returns to the old value without a request. The nets come from the server.
// Below 768 px the table stacks: each line is a small card with labelled fields, so
// the editor fits a phone without sideways scrolling.
import { Trash2 } from 'lucide-react';
import { useFrame } from '../../core/frame/frameContext';
import { errorMessage } from '../../shared/backendError';
import { formatEdit, formatEur, parseCentsOrNull, type Cents } from '../../shared/money';
import { QueryState } from '../../shared/QueryState';
import { Button } from '../../shared/ui/Button';
import { EditArea, EditCell } from './EditCell';
import { categoryLabel, clampDiscount, offeredCategories, parseQuantity, type DocumentRow, type ItemRow } from './documentRules';
import { useCompanyFacts, useDocumentActions, useItems } from './documentsApi';

const kCell = 'w-full rounded-vk border border-line bg-surface px-2 py-1 text-sm disabled:bg-transparent disabled:border-transparent';
// Descriptions grow with their text and wrap; the number of lines typed is the least.
const kArea = kCell + ' resize-none [field-sizing:content] break-words';
const kTd = 'p-1 max-md:p-0';

/** The column's name above its field, only while the table is stacked. */
function Stacked({ label }: { label: string }) {
  return (
    <span aria-hidden className="mb-0.5 block text-xs text-fg-muted md:hidden">
      {label}
    </span>
  );
}

export function LineTable({ d, onError }: { d: DocumentRow; onError: (text: string | null) => void }) {
  const { area } = useFrame();
  const items = useItems(area, d.id);
  const facts = useCompanyFacts(area);
  const actions = useDocumentActions(area);
  const draft = d.status === 'draft';
  const offered = offeredCategories(facts.data?.small_business ?? false);
  const save = async (item: Partial<ItemRow> & { id?: string }) => {
    onError(null);
    try {
      await actions.saveItem(d.id, item);
    } catch (e) {
      onError(errorMessage(e));
    }
  };
  const remove = async (itemId: string) => {
    onError(null);
    try {
      await actions.removeItem(d.id, itemId);
    } catch (e) {
      onError(errorMessage(e));
    }
  };

  return (
    <section aria-label="Positionen" className="space-y-2">
      <QueryState query={items} what="Die Positionen" isEmpty={() => false}>
        {(rows) => (
          <table className="w-full text-sm max-md:block">
            <thead className="max-md:hidden">
              <tr className="text-left text-xs text-fg-muted">
                <th className="p-1">Beschreibung</th>
                <th className="w-20 p-1">Menge</th>
                <th className="w-20 p-1">Einheit</th>
                <th className="w-28 p-1">Einzelpreis</th>
                <th className="w-16 p-1">Rabatt</th>
                <th className="w-44 p-1">Steuer</th>
                <th className="w-28 p-1 text-right">Netto</th>
                <th className="w-8" />
              </tr>
            </thead>
            <tbody className="max-md:block max-md:space-y-2">
              {rows.length === 0 ? (
                <tr className="max-md:block">
                  <td colSpan={8} className="p-3 text-center text-fg-muted max-md:block">
                    Noch keine Positionen.
                  </td>
                </tr>
              ) : (
                rows.map((it) => (
                  <tr
                    key={it.id}
                    className="align-top max-md:grid max-md:grid-cols-2 max-md:gap-2 max-md:rounded-vk max-md:border max-md:border-line max-md:p-2"
                  >
                    <td className={kTd + ' max-md:col-span-2'}>
                      <Stacked label="Beschreibung" />
                      <EditArea
                        aria-label="Beschreibung"
                        className={kArea}
                        rows={Math.min(12, Math.max(1, it.description.split('\n').length))}
                        value={it.description}
                        disabled={!draft}
                        onCommit={(t) => {
                          if (t !== it.description) void save({ id: it.id, description: t });
                          return t;
                        }}
                      />
                    </td>
                    <td className={kTd}>
                      <Stacked label="Menge" />
                      <EditCell
                        aria-label="Menge"
                        className={kCell}
                        value={String(it.quantity).replace('.', ',')}
                        disabled={!draft}
                        onCommit={(t) => {
                          const q = parseQuantity(t);
                          if (q === null) return String(it.quantity).replace('.', ',');
                          if (q !== Number(it.quantity)) void save({ id: it.id, quantity: q });
                          return t;
                        }}
                      />
                    </td>
                    <td className={kTd}>
                      <Stacked label="Einheit" />
                      <EditCell
                        aria-label="Einheit"
                        className={kCell}
                        value={it.unit}
                        disabled={!draft}
                        onCommit={(t) => {
                          if (t !== it.unit) void save({ id: it.id, unit: t });
                          return t;
                        }}
                      />
                    </td>
                    <td className={kTd}>
                      <Stacked label="Einzelpreis" />
                      <EditCell
                        aria-label="Einzelpreis"
                        className={kCell}
                        value={formatEdit(it.unit_price_net_cents as Cents)}
                        disabled={!draft}
                        onCommit={(t) => {
                          const c = parseCentsOrNull(t);
                          if (c === null) return formatEdit(it.unit_price_net_cents as Cents);
                          if (c !== it.unit_price_net_cents) void save({ id: it.id, unit_price_net_cents: c });
                          return formatEdit(c);
                        }}
                      />
                    </td>
                    <td className={kTd}>
                      <Stacked label="Rabatt" />
                      <EditCell
                        aria-label="Rabatt"
                        className={kCell}
                        value={String(it.discount_percent)}
                        disabled={!draft}
                        onCommit={(t) => {
                          const v = clampDiscount(t);
                          if (v === null) return String(it.discount_percent);
                          if (v !== Number(it.discount_percent)) void save({ id: it.id, discount_percent: v });
                          return String(v);
                        }}
                      />
                    </td>
                    <td className={kTd + ' max-md:col-span-2'}>
                      <Stacked label="Steuer" />
                      <select aria-label="Steuer" className={kCell} value={it.tax_category} disabled={!draft} onChange={(e) => void save({ id: it.id, tax_category: e.target.value })}>
                        {[...new Set([...offered, it.tax_category])].map((c) => (
                          <option key={c} value={c}>
                            {categoryLabel(c)}
                          </option>
                        ))}
                      </select>
                    </td>
                    <td className={kTd + ' text-right tabular-nums max-md:self-center max-md:text-left'}>
                      <Stacked label="Netto" />
                      {formatEur(it.line_net_cents as Cents)}
                    </td>
                    <td className={kTd + ' max-md:self-end max-md:justify-self-end'}>
                      {draft ? (
                        <Button variant="ghost" size="sm" aria-label="Position entfernen" onClick={() => void remove(it.id)}>
                          <Trash2 size={14} aria-hidden />
                        </Button>
                      ) : null}
                    </td>
                  </tr>
                ))
              )}
            </tbody>
          </table>
        )}
      </QueryState>
      {draft ? (
        <Button
          size="sm"
          onClick={() =>
            void save({ position: items.data?.length ?? 0, description: '', quantity: 1, unit: 'Stück', unit_price_net_cents: 0, discount_percent: 0, tax_category: offered[0] })
          }
        >
          Position hinzufügen
        </Button>
      ) : null}
    </section>
  );
}
