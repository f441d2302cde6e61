// One level: active, name, days, fee, interest (fixed rate or the statutory rule),
// subject and text; "Speichern" appears once something changed.
import { useState } from 'react';
import { errorMessage } from '@/shared/backendError';
import { cents, formatEdit, parseCents } from '@/shared/money';
import { Button } from '@/shared/ui/Button';
import { Input, Textarea } from '@/shared/ui/Input';
import { type Level, type LevelDraft, kPlaceholders, levelChanged, parseRate, showRate } from './dunningRules';

const draftOf = (l: Level): LevelDraft => ({
  level: l.level,
  name: l.name,
  days_after_due: l.days_after_due,
  fee: formatEdit(cents(l.fee_cents)),
  rate: showRate(l.interest_percent),
  zins_art: l.zins_art,
  subject: l.subject,
  body: l.body,
  active: Boolean(l.active),
});

export function LevelCard({ level, editable, onSave }: { level: Level; editable: boolean; onSave: (values: Record<string, unknown>) => Promise<void> }) {
  const stored = draftOf(level);
  const [d, setD] = useState<LevelDraft>(stored);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const set = <K extends keyof LevelDraft>(k: K, v: LevelDraft[K]) => setD({ ...d, [k]: v });
  const id = (field: string) => `stufe-${level.level}-${field}`;
  const save = async () => {
    // Invalid money or rate counts as 0, as the fields promise.
    const rate = parseRate(d.rate) ?? '0';
    setBusy(true);
    setError(null);
    try {
      await onSave({
        name: d.name,
        days_after_due: Math.max(0, Math.round(Number(d.days_after_due) || 0)),
        fee_cents: Math.max(0, parseCents(d.fee)),
        interest_percent: Number(rate),
        zins_art: d.zins_art,
        subject: d.subject,
        body: d.body,
        active: d.active,
      });
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className="space-y-3 rounded-vk border border-line p-4" data-testid={`mahnstufe-${level.level}`}>
      <div className="flex items-center justify-between">
        <h3 className="font-semibold">
          Stufe {level.level} · {level.name}
        </h3>
        <label className="flex items-center gap-2 text-sm">
          <input type="checkbox" checked={Boolean(d.active)} disabled={!editable} onChange={(e) => set('active', e.target.checked)} /> aktiv
        </label>
      </div>
      <fieldset disabled={!editable} className="grid gap-3 sm:grid-cols-2">
        <Field id={id('name')} label="Bezeichnung">
          <Input id={id('name')} value={d.name} onChange={(e) => set('name', e.target.value)} />
        </Field>
        <Field id={id('tage')} label="Tage nach Fälligkeit">
          <Input id={id('tage')} type="number" min={0} value={d.days_after_due} onChange={(e) => set('days_after_due', Number(e.target.value))} />
        </Field>
        <Field id={id('gebuehr')} label="Mahngebühr">
          <Input id={id('gebuehr')} inputMode="decimal" value={d.fee} onChange={(e) => set('fee', e.target.value)} />
        </Field>
        <Field id={id('zinsart')} label="Verzugszins">
          <select id={id('zinsart')} className="h-9 w-full rounded-vk border border-line bg-surface px-2 text-sm" value={d.zins_art} onChange={(e) => set('zins_art', e.target.value as LevelDraft['zins_art'])}>
            <option value="fest">eigener Satz</option>
            <option value="gesetzlich">gesetzlich (Basiszinssatz + 9 bei Firmen, + 5 sonst)</option>
          </select>
        </Field>
        {d.zins_art === 'fest' ? (
          <Field id={id('zins')} label="Verzugszins % p. a.">
            <Input id={id('zins')} inputMode="decimal" value={d.rate} onChange={(e) => set('rate', e.target.value)} aria-invalid={parseRate(d.rate) === null} />
            <p className="mt-1 text-xs text-fg-muted">0 = keine Zinsen berechnen.</p>
          </Field>
        ) : null}
        <Field id={id('betreff')} label="Betreff" wide>
          <Input id={id('betreff')} value={d.subject} onChange={(e) => set('subject', e.target.value)} />
        </Field>
        <Field id={id('text')} label="Text" wide>
          <Textarea id={id('text')} rows={8} value={d.body} onChange={(e) => set('body', e.target.value)} />
          <p className="mt-1 font-mono text-xs text-fg-muted">{kPlaceholders}</p>
        </Field>
      </fieldset>
      {error ? (
        <p role="alert" className="text-sm text-danger">
          {error}
        </p>
      ) : null}
      {editable && levelChanged(d, stored) ? (
        <div className="flex items-center gap-3">
          <Button variant="primary" disabled={busy} onClick={() => void save()}>
            {busy ? 'Wird gespeichert …' : 'Speichern'}
          </Button>
          <span className="text-sm text-fg-muted">Es gibt ungespeicherte Änderungen.</span>
        </div>
      ) : null}
    </section>
  );
}

function Field({ id, label, wide, children }: { id: string; label: string; wide?: boolean; children: React.ReactNode }) {
  return (
    <div className={wide ? 'sm:col-span-2' : undefined}>
      <label htmlFor={id} className="mb-1 block text-sm font-medium">
        {label}
      </label>
      {children}
    </div>
  );
}
