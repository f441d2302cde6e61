// The controls of a design record, shared by the preview's design panel and the layout
// settings. They show the resolved values (missing keys from `inherited`, then the
// defaults) and hand back the design with the one changed key.
import { useId, type ReactNode } from 'react';
import { Button } from '../../../shared/ui/Button';
import { cn } from '../../../shared/ui/cn';
import {
  kBlockLabels,
  kHideable,
  kNumberLimits,
  moveBlock,
  resolveDesign,
  toggleHidden,
  withValue,
  type Design,
  type FontKey,
  type NumberKey,
  type Side,
} from './designRules';

const decimal = (n: number) => String(n).replace('.', ',');

export interface DesignControlsProps {
  value: Design;
  onChange: (next: Design) => void;
  /** What applies where `value` names nothing (the layers below). */
  inherited?: Design;
  /** The accent in force when the design names none ("aus Bereich"). */
  inheritedAccent: string;
  /** Where "zurück" takes the accent: the value the editing started from. */
  startAccent?: string | null;
  fallbackFont?: FontKey;
  disabled?: boolean;
}

export function DesignControls({ value, onChange, inherited, inheritedAccent, startAccent, fallbackFont, disabled }: DesignControlsProps) {
  const r = resolveDesign({ ...(inherited ?? {}), ...value }, fallbackFont);
  const ownAccent = value.accent ?? null;
  const set = <K extends keyof Design>(key: K, v: Design[K] | null) => onChange(withValue(value, key, v));
  const slider = (key: NumberKey, label: string, unit: string, ends?: [string, string]) => (
    <Range key={key} label={label} value={r[key]} unit={unit} ends={ends} limits={kNumberLimits[key]} disabled={disabled} onChange={(v) => set(key, v)} />
  );
  return (
    <fieldset className="space-y-3 text-sm" disabled={disabled}>
      {slider('baseSize', 'Grundschrift', 'pt')}
      {slider('headingSize', 'Überschriften', 'pt')}
      {slider('density', 'Dichte', '', ['eng', 'luftig'])}
      <Row label="Schriftart">
        {(id) => (
          <select id={id} className="h-8 w-full rounded-vk border border-line bg-surface px-2" value={r.font} onChange={(e) => set('font', e.target.value as FontKey)}>
            <option value="sans">Serifenlos (modern)</option>
            <option value="serif">Serif (klassisch)</option>
          </select>
        )}
      </Row>
      {slider('marginX', 'Rand seitl.', 'mm')}
      {slider('marginY', 'Rand o/u', 'mm')}
      <Row label="Akzentfarbe">
        {(id) => (
          <div className="flex flex-wrap items-center gap-2">
            <Choice
              options={[
                ['eigen', 'eigen'],
                ['bereich', 'aus Bereich'],
              ]}
              value={ownAccent ? 'eigen' : 'bereich'}
              label="Akzentfarbe"
              onChange={(c) => set('accent', c === 'eigen' ? (ownAccent ?? inheritedAccent) : null)}
            />
            <input
              id={id}
              type="color"
              aria-label="Akzentfarbe wählen"
              className="h-8 w-10 cursor-pointer rounded border border-line bg-surface disabled:cursor-default"
              value={ownAccent ?? inheritedAccent}
              disabled={disabled || !ownAccent}
              onChange={(e) => set('accent', e.target.value)}
            />
            <Button size="sm" variant="ghost" disabled={disabled || (startAccent ?? null) === ownAccent} onClick={() => set('accent', startAccent ?? null)}>
              zurück
            </Button>
          </div>
        )}
      </Row>
      <Row label="Logo">
        {() => <SideChoice label="Logo" value={r.logoPos} onChange={(v) => set('logoPos', v)} />}
      </Row>
      {slider('logoSize', 'Logo-Größe', '', ['klein', 'groß'])}
      <Row label="Empfänger-Block">
        {() => <SideChoice label="Empfänger-Block" value={r.recipientPos} onChange={(v) => set('recipientPos', v)} />}
      </Row>
      <div>
        <p className="mb-1 font-medium">Blöcke anordnen</p>
        <ol className="space-y-1">
          {r.blockOrder.map((b, i) => {
            const hidden = r.hidden.includes(b);
            return (
              <li key={b} className="flex flex-wrap items-center gap-1 rounded-vk border border-line px-2 py-1">
                <span className={cn('flex-1', hidden && 'text-fg-muted line-through')}>{kBlockLabels[b]}</span>
                <SmallButton label={`${kBlockLabels[b]} nach oben`} disabled={i === 0} onClick={() => set('blockOrder', moveBlock(r.blockOrder, b, -1))}>
                  nach oben
                </SmallButton>
                <SmallButton label={`${kBlockLabels[b]} nach unten`} disabled={i === r.blockOrder.length - 1} onClick={() => set('blockOrder', moveBlock(r.blockOrder, b, 1))}>
                  nach unten
                </SmallButton>
                {kHideable.includes(b) ? (
                  <SmallButton label={`${kBlockLabels[b]} ${hidden ? 'einblenden' : 'ausblenden'}`} onClick={() => set('hidden', toggleHidden(r.hidden, b))}>
                    {hidden ? 'einblenden' : 'ausblenden'}
                  </SmallButton>
                ) : null}
              </li>
            );
          })}
        </ol>
        <p className="mt-1 text-xs text-fg-muted">Pflichtblöcke (Empfänger, Positionen, Summen, Pflichthinweise) bleiben immer sichtbar.</p>
      </div>
    </fieldset>
  );
}

function Row({ label, children }: { label: string; children: (id: string) => ReactNode }) {
  const id = useId();
  return (
    <div className="grid grid-cols-[7.5rem_minmax(0,1fr)] items-center gap-2">
      <label htmlFor={id} className="font-medium">
        {label}
      </label>
      {children(id)}
    </div>
  );
}

function Range({
  label,
  value,
  unit,
  ends,
  limits,
  disabled,
  onChange,
}: {
  label: string;
  value: number;
  unit: string;
  ends?: [string, string];
  limits: { min: number; max: number; step: number };
  disabled?: boolean;
  onChange: (v: number) => void;
}) {
  return (
    <Row label={label}>
      {(id) => (
        <div className="flex items-center gap-2">
          {ends ? <span className="text-xs text-fg-muted">{ends[0]}</span> : null}
          <input
            id={id}
            type="range"
            className="min-w-0 flex-1 accent-accent"
            min={limits.min}
            max={limits.max}
            step={limits.step}
            value={value}
            disabled={disabled}
            onChange={(e) => onChange(Number(e.target.value))}
          />
          {ends ? <span className="text-xs text-fg-muted">{ends[1]}</span> : null}
          <span className="w-14 shrink-0 text-right tabular-nums text-fg-muted">
            {decimal(value)}
            {unit ? ` ${unit}` : ''}
          </span>
        </div>
      )}
    </Row>
  );
}

function Choice<T extends string>({ options, value, label, onChange }: { options: [T, string][]; value: T; label: string; onChange: (v: T) => void }) {
  return (
    <div role="radiogroup" aria-label={label} className="inline-flex overflow-hidden rounded-vk border border-line">
      {options.map(([key, text]) => (
        <button
          key={key}
          type="button"
          role="radio"
          aria-checked={value === key}
          className={cn('px-2 py-1 text-xs', value === key ? 'bg-accent text-accent-fg' : 'hover:bg-subtle')}
          onClick={() => value !== key && onChange(key)}
        >
          {text}
        </button>
      ))}
    </div>
  );
}

function SideChoice({ label, value, onChange }: { label: string; value: Side; onChange: (v: Side) => void }) {
  return (
    <Choice
      label={label}
      value={value}
      options={[
        ['left', 'links'],
        ['right', 'rechts'],
      ]}
      onChange={onChange}
    />
  );
}

function SmallButton({ label, disabled, onClick, children }: { label: string; disabled?: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" aria-label={label} disabled={disabled} onClick={onClick} className="rounded px-1.5 py-0.5 text-xs text-fg-muted hover:bg-subtle hover:text-fg disabled:opacity-40">
      {children}
    </button>
  );
}
