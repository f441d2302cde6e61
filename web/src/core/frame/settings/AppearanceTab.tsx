// "Darstellung": mode, accent, style, corners, density, zoom and font — each change
// applies at once and only for this person.
import { Button } from '../../../shared/ui/Button';
import { Card } from '../../../shared/ui/Card';
import {
  accentTextColour,
  kAccentPalette,
  kDefaultVars,
  kDensityChoices,
  kFontChoices,
  kModeLabels,
  kRadiusChoices,
  kStilChoices,
  kZoomSteps,
  type ThemeMode,
  type ThemeVars,
} from '../appearance';
import { changeAppearance, useAppearance } from '../appearanceStore';

function Choice<T extends string | number>({
  label,
  value,
  options,
  onChange,
}: {
  label: string;
  value: T;
  options: readonly { value: T; label: string }[];
  onChange: (v: T) => void;
}) {
  return (
    <fieldset className="space-y-1.5">
      <legend className="text-sm font-medium text-fg">{label}</legend>
      <div className="flex flex-wrap gap-1">
        {options.map((o) => (
          <button
            key={String(o.value)}
            type="button"
            aria-pressed={o.value === value}
            onClick={() => onChange(o.value)}
            className={'rounded-vk border px-3 py-1.5 text-sm ' + (o.value === value ? 'border-accent bg-accent text-accent-fg' : 'border-line text-fg hover:bg-subtle')}
          >
            {o.label}
          </button>
        ))}
      </div>
    </fieldset>
  );
}

export default function AppearanceTab() {
  const a = useAppearance();
  const setVars = (patch: Partial<ThemeVars>) => changeAppearance({ ...a, vars: { ...a.vars, ...patch } });
  return (
    <Card title="Darstellung">
      <p className="mb-4 text-sm text-fg-muted">
        Jede Änderung wirkt sofort und gilt nur für dich — deine Kollegen behalten ihre eigene Einstellung.
      </p>
      <div className="space-y-5">
        <Choice<ThemeMode>
          label="Modus"
          value={a.mode}
          options={(['light', 'dark', 'system'] as const).map((m) => ({ value: m, label: kModeLabels[m] }))}
          onChange={(mode) => changeAppearance({ ...a, mode })}
        />
        <fieldset className="space-y-1.5">
          <legend className="text-sm font-medium text-fg">Akzentfarbe</legend>
          <div className="flex flex-wrap items-center gap-1.5">
            {kAccentPalette.map((c) => (
              <button
                key={c.hex}
                type="button"
                title={c.name}
                aria-label={c.name}
                aria-pressed={a.vars.accent.toLowerCase() === c.hex}
                onClick={() => setVars({ accent: c.hex })}
                className="h-7 w-7 rounded-full border-2"
                style={{ background: c.hex, borderColor: a.vars.accent.toLowerCase() === c.hex ? accentTextColour(c.hex) : 'transparent' }}
              />
            ))}
            <label className="ml-2 inline-flex items-center gap-1 text-sm text-fg-muted">
              Eigene Farbe
              <input type="color" value={a.vars.accent} onChange={(e) => setVars({ accent: e.target.value })} className="h-7 w-10" />
            </label>
          </div>
        </fieldset>
        <Choice label="Stil" value={a.vars.stil} options={kStilChoices} onChange={(stil) => setVars({ stil })} />
        {a.vars.stil === 'holo' ? (
          <label className="block text-sm text-fg">
            Stärke {a.vars.holo} %
            <input
              type="range"
              min={0}
              max={100}
              step={5}
              value={a.vars.holo}
              onChange={(e) => setVars({ holo: Number(e.target.value) })}
              className="ml-3 align-middle"
            />
          </label>
        ) : null}
        <Choice label="Ecken" value={a.vars.radius} options={kRadiusChoices.map((r) => ({ value: r.value, label: r.label }))} onChange={(radius) => setVars({ radius })} />
        <Choice label="Dichte" value={a.vars.density} options={kDensityChoices.map((d) => ({ value: d.value, label: d.label }))} onChange={(density) => setVars({ density })} />
        <Choice label="Zoom" value={a.vars.zoom} options={kZoomSteps.map((z) => ({ value: z, label: `${Math.round(z * 100)} %` }))} onChange={(zoom) => setVars({ zoom })} />
        <Choice label="Schrift" value={a.vars.fontUi} options={kFontChoices.map((f) => ({ value: f.value, label: f.label }))} onChange={(fontUi) => setVars({ fontUi })} />
        <div>
          <Button onClick={() => changeAppearance({ ...a, vars: { ...kDefaultVars } })}>Zurücksetzen</Button>
        </div>
      </div>
    </Card>
  );
}
