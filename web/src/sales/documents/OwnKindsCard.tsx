// "Eigene Dokumente & Felder": the area's own kinds with their number pattern, and
// the own fields per kind (built-in kinds included).
import { useState } from 'react';
import { useFrame } from '../../core/frame/frameContext';
import { errorMessage } from '../../shared/backendError';
import { useFeedback } from '../../shared/feedback/feedbackContext';
import { Button } from '../../shared/ui/Button';
import { Card } from '../../shared/ui/Card';
import { Input } from '../../shared/ui/Input';
import { deriveKey, hasCounter, kBuiltInKinds, kindPlural, proposedPattern, type FieldRow, type KindRow } from './documentRules';
import { useFields, useKinds } from './documentsApi';
import { useSettingsWrite } from './settingsApi';

const kFieldTypes: { key: FieldRow['field_type']; label: string }[] = [
  { key: 'text', label: 'Text' },
  { key: 'multiline', label: 'Mehrzeilig' },
  { key: 'number', label: 'Zahl' },
  { key: 'date', label: 'Datum' },
  { key: 'select', label: 'Auswahl' },
];

export function OwnKindsCard() {
  const { area } = useFrame();
  const kinds = useKinds(area);
  const write = useSettingsWrite(area);
  const feedback = useFeedback();
  const [name, setName] = useState('');
  const [pattern, setPattern] = useState('');
  const [error, setError] = useState<string | null>(null);
  const own = kinds.data ?? [];
  const run = async (work: Parameters<typeof write>[0]) => {
    setError(null);
    try {
      await write(work);
      return true;
    } catch (e) {
      setError(errorMessage(e));
      return false;
    }
  };
  const key = deriveKey(name);
  const create = async () => {
    if (key.length < 2) return setError('Bitte einen Namen mit mindestens 2 Buchstaben.');
    if (kBuiltInKinds.some((k) => k.key === key) || own.some((k) => k.key === key)) return setError('Diesen Typ gibt es schon.');
    const p = pattern.trim() || proposedPattern(key);
    if (!hasCounter(p)) return setError('Das Nummernmuster braucht einen Zähler wie {NNNN}.');
    const ok = await run((c) =>
      c.from('document_types').upsert({ workspace_id: area.id, key, label: name.trim(), number_pattern: p, sort: own.length, updated_at: new Date().toISOString() }, { onConflict: 'workspace_id,key' }),
    );
    if (ok) {
      feedback.toast(`„${name.trim()}“ angelegt.`, 'success');
      setName('');
      setPattern('');
    }
  };
  const edit = (k: KindRow, values: Partial<KindRow>) => {
    if (values.label !== undefined && !values.label.trim()) return setError('Die Bezeichnung darf nicht leer sein.');
    if (values.number_pattern !== undefined && !hasCounter(values.number_pattern)) return setError('Das Nummernmuster braucht einen Zähler wie {NNNN}.');
    void run((c) => c.from('document_types').update({ ...values, updated_at: new Date().toISOString() }).eq('id', k.id));
  };
  const remove = async (k: KindRow) => {
    const ok = await feedback.confirm({
      title: `„${k.label}“ löschen?`,
      message: 'Der Typ und seine Feld-Definitionen werden entfernt. Bereits erstellte Belege dieses Typs bleiben unverändert erhalten.',
      variant: 'danger',
      confirmLabel: 'Löschen',
    });
    if (ok)
      await run(async (c) => {
        const fields = await c.from('document_fields').delete().eq('workspace_id', area.id).eq('doc_type', k.key);
        if (fields.error) return fields;
        return c.from('document_types').delete().eq('id', k.id);
      });
  };

  return (
    <Card title="Eigene Dokumente & Felder">
      <ul className="space-y-2 text-sm">
        {own.map((k) => (
          <li key={`${k.id}-${k.label}-${k.number_pattern}`} className="grid gap-2 sm:grid-cols-[1fr_1fr_auto]">
            <Input aria-label="Bezeichnung" defaultValue={k.label} onBlur={(e) => e.target.value !== k.label && edit(k, { label: e.target.value })} />
            <Input aria-label="Nummernmuster" defaultValue={k.number_pattern} onBlur={(e) => e.target.value !== k.number_pattern && edit(k, { number_pattern: e.target.value })} />
            <Button size="sm" variant="ghost" onClick={() => void remove(k)}>
              Löschen
            </Button>
          </li>
        ))}
      </ul>
      <div className="mt-3 flex flex-wrap items-end gap-2 text-sm">
        <Input aria-label="Name des neuen Typs" placeholder="z. B. Wartungsprotokoll" className="w-56" value={name} onChange={(e) => setName(e.target.value)} />
        <Input aria-label="Nummernmuster des neuen Typs" placeholder={key.length >= 2 ? proposedPattern(key) : 'XX-{YYYY}-{NNNN}'} className="w-48" value={pattern} onChange={(e) => setPattern(e.target.value)} />
        <Button onClick={() => void create()}>Typ anlegen</Button>
      </div>
      {error ? (
        <p role="alert" className="mt-2 text-sm text-danger">
          {error}
        </p>
      ) : null}
      <div className="mt-4 space-y-4">
        {[...kBuiltInKinds.filter((k) => k.key !== 'cancellation').map((k) => k.key), ...own.map((k) => k.key)].map((kind) => (
          <KindFields key={kind} kind={kind} own={own} />
        ))}
      </div>
    </Card>
  );
}

function KindFields({ kind, own }: { kind: string; own: KindRow[] }) {
  const { area } = useFrame();
  const all = useFields(area).data ?? [];
  const fields = all.filter((f) => f.doc_type === kind).sort((a, b) => a.sort - b.sort);
  const write = useSettingsWrite(area);
  const feedback = useFeedback();
  const [name, setName] = useState('');
  const [type, setType] = useState<FieldRow['field_type']>('text');
  const [options, setOptions] = useState('');
  const [required, setRequired] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async (work: Parameters<typeof write>[0]) => {
    setError(null);
    try {
      await write(work);
      return true;
    } catch (e) {
      setError(errorMessage(e));
      return false;
    }
  };
  const upsert = (f: Partial<FieldRow> & { key: string }) =>
    run((c) => c.from('document_fields').upsert({ workspace_id: area.id, doc_type: kind, updated_at: new Date().toISOString(), ...f }, { onConflict: 'workspace_id,doc_type,key' }));
  const add = async () => {
    const key = deriveKey(name);
    if (key.length < 2) return setError('Bitte einen Feldnamen mit mindestens 2 Buchstaben.');
    if (fields.some((f) => f.key === key)) return setError('Dieses Feld gibt es schon.');
    const list = options.split(',').map((o) => o.trim()).filter(Boolean);
    if (await upsert({ key, label: name.trim(), field_type: type, options: type === 'select' ? list : [], required, sort: fields.length, active: true })) {
      setName('');
      setOptions('');
    }
  };
  const move = async (i: number, by: number) => {
    const order = [...fields];
    const j = i + by;
    if (j < 0 || j >= order.length) return;
    [order[i], order[j]] = [order[j]!, order[i]!];
    await run(async (c) => {
      for (let n = 0; n < order.length; n++) {
        const r = await c.from('document_fields').update({ sort: n }).eq('id', order[n]!.id);
        if (r.error) return r;
      }
      return { data: null, error: null };
    });
  };
  const rename = async (f: FieldRow) => {
    const label = await feedback.prompt({ title: 'Feld umbenennen', label: 'Name', defaultValue: f.label, validate: (v) => (v.trim() ? null : 'Die Bezeichnung darf nicht leer sein.') });
    if (label) await run((c) => c.from('document_fields').update({ label: label.trim() }).eq('id', f.id));
  };
  return (
    <section aria-label={`Felder: ${kindPlural(kind, own)}`} className="text-sm">
      <h3 className="font-medium">{kindPlural(kind, own)}</h3>
      <ul className="space-y-1">
        {fields.map((f, i) => (
          <li key={f.id} className="flex flex-wrap items-center gap-2">
            <span>{f.label}</span>
            <span className="text-xs text-fg-muted">{kFieldTypes.find((t) => t.key === f.field_type)?.label}</span>
            <Button size="sm" variant="ghost" onClick={() => void move(i, -1)}>
              nach oben
            </Button>
            <Button size="sm" variant="ghost" onClick={() => void move(i, 1)}>
              nach unten
            </Button>
            <Button size="sm" variant="ghost" onClick={() => void run((c) => c.from('document_fields').update({ required: !f.required }).eq('id', f.id))}>
              {f.required ? 'Pflicht' : 'optional'}
            </Button>
            <Button size="sm" variant="ghost" onClick={() => void rename(f)}>
              Umbenennen
            </Button>
            <Button size="sm" variant="ghost" onClick={() => void run((c) => c.from('document_fields').delete().eq('id', f.id))}>
              Löschen
            </Button>
          </li>
        ))}
      </ul>
      <div className="mt-1 flex flex-wrap items-end gap-2">
        <Input aria-label="Feldname" placeholder="Feldname" className="w-44" value={name} onChange={(e) => setName(e.target.value)} />
        <label className="flex items-center gap-1">
          Art
          <select className="h-9 rounded-vk border border-line bg-surface px-2" value={type} onChange={(e) => setType(e.target.value as FieldRow['field_type'])}>
            {kFieldTypes.map((t) => (
              <option key={t.key} value={t.key}>
                {t.label}
              </option>
            ))}
          </select>
        </label>
        {type === 'select' ? <Input aria-label="Auswahl (Komma-getrennt)" placeholder="Auswahl (Komma-getrennt)" className="w-56" value={options} onChange={(e) => setOptions(e.target.value)} /> : null}
        <label className="flex items-center gap-1">
          <input type="checkbox" checked={required} onChange={(e) => setRequired(e.target.checked)} /> Pflicht
        </label>
        <Button size="sm" onClick={() => void add()}>
          Feld anlegen
        </Button>
      </div>
      {error ? <p role="alert" className="text-danger">{error}</p> : null}
    </section>
  );
}
