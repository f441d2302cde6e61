// "Eigene Felder": the kind's active fields; a change writes the whole object, an
// empty value removes its key.
import { useFrame } from '../../core/frame/frameContext';
import { Input, Textarea } from '../../shared/ui/Input';
import type { DocumentRow } from './documentRules';
import { useFields } from './documentsApi';

export function CustomFields({ d, disabled, onSave }: { d: DocumentRow; disabled: boolean; onSave: (fields: Record<string, unknown>) => void }) {
  const { area } = useFrame();
  const fields = (useFields(area).data ?? []).filter((f) => f.active && f.doc_type === d.doc_type);
  if (!fields.length) return null;
  const values = d.custom_fields ?? {};
  const change = (key: string, value: string) => {
    if ((values[key] ?? '') === value) return;
    const next: Record<string, unknown> = { ...values };
    if (value === '') delete next[key];
    else next[key] = value;
    onSave(next);
  };
  return (
    <section aria-label="Eigene Felder" className="space-y-2">
      <h2 className="text-sm font-medium">Eigene Felder</h2>
      <div className="grid gap-3 sm:grid-cols-2">
        {fields.map((f) => {
          const id = `cf-${f.key}`;
          const value = String(values[f.key] ?? '');
          const label = f.required ? `${f.label} *` : f.label;
          return (
            <div key={f.id}>
              <label htmlFor={id} className="mb-1 block text-sm">
                {label}
              </label>
              {f.field_type === 'multiline' ? (
                <Textarea id={id} key={value} defaultValue={value} disabled={disabled} onBlur={(e) => change(f.key, e.target.value)} />
              ) : f.field_type === 'select' ? (
                <select id={id} className="h-9 w-full rounded-vk border border-line bg-surface px-2 text-sm" value={value} disabled={disabled} onChange={(e) => change(f.key, e.target.value)}>
                  <option value="">— bitte wählen —</option>
                  {(f.options ?? []).map((o) => (
                    <option key={o} value={o}>
                      {o}
                    </option>
                  ))}
                </select>
              ) : (
                <Input id={id} key={value} type={f.field_type === 'number' ? 'number' : f.field_type === 'date' ? 'date' : 'text'} defaultValue={value} disabled={disabled} onBlur={(e) => change(f.key, e.target.value)} />
              )}
            </div>
          );
        })}
      </div>
    </section>
  );
}
