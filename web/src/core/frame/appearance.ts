// Personal appearance: mode and variables, kept locally in `vk-theme` and on the
// server in `profiles.theme`. Appearances saved by this version carry `v: 2`; only
// older ones have their stored corner radius 0.5rem replaced by the default (the old
// default was written into every save, so it says nothing about a choice).

export type ThemeMode = 'light' | 'dark' | 'system';
export type Stil = 'normal' | 'holo' | 'flach';

export interface ThemeVars {
  accent: string;
  radius: string;
  density: number;
  fontUi: string;
  zoom: number;
  stil: Stil;
  holo: number;
}

export interface Appearance {
  mode: ThemeMode;
  vars: ThemeVars;
}

export const kSystemFont = '"Inter", "Segoe UI", system-ui, -apple-system, "Helvetica Neue", Arial, sans-serif';
export const kAppearanceVersion = 2;
export const kThemeStorageKey = 'vk-theme';

export const kDefaultVars: ThemeVars = {
  accent: '#3b82f6',
  radius: '0.625rem',
  density: 1,
  fontUi: kSystemFont,
  zoom: 1,
  stil: 'normal',
  holo: 60,
};

export const kDefaultAppearance: Appearance = { mode: 'system', vars: kDefaultVars };

export const kModeLabels: Record<ThemeMode, string> = { light: 'Hell', dark: 'Dunkel', system: 'System' };

export const kAccentPalette: readonly { name: string; hex: string }[] = [
  { name: 'Blau', hex: '#3b82f6' },
  { name: 'Indigo', hex: '#6366f1' },
  { name: 'Violett', hex: '#8b5cf6' },
  { name: 'Fuchsia', hex: '#c026d3' },
  { name: 'Rosa', hex: '#db2777' },
  { name: 'Rot', hex: '#dc2626' },
  { name: 'Orange', hex: '#ea580c' },
  { name: 'Bernstein', hex: '#d97706' },
  { name: 'Grün', hex: '#16a34a' },
  { name: 'Smaragd', hex: '#059669' },
  { name: 'Türkis', hex: '#0d9488' },
  { name: 'Himmel', hex: '#0ea5e9' },
  { name: 'Schiefer', hex: '#475569' },
  { name: 'Grau', hex: '#52525b' },
];

export const kStilChoices: readonly { value: Stil; label: string }[] = [
  { value: 'normal', label: 'Normal' },
  { value: 'holo', label: 'Holo' },
  { value: 'flach', label: 'Flach' },
];

export const kRadiusChoices: readonly { label: string; value: string }[] = [
  { label: 'Eckig', value: '0rem' },
  { label: 'Leicht', value: '0.25rem' },
  { label: 'Normal', value: '0.5rem' },
  { label: 'Rund', value: '0.875rem' },
  { label: 'Sehr rund', value: '1.5rem' },
];

export const kDensityChoices: readonly { label: string; value: number }[] = [
  { label: 'Kompakt', value: 0.85 },
  { label: 'Normal', value: 1 },
  { label: 'Luftig', value: 1.15 },
];

export const kZoomSteps: readonly number[] = [0.5, 0.75, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2];

export const kFontChoices: readonly { label: string; value: string }[] = [
  { label: 'System', value: kSystemFont },
  { label: 'Humanistisch', value: '"Seravek", "Gill Sans Nova", Ubuntu, Calibri, "DejaVu Sans", source-sans-pro, sans-serif' },
  { label: 'Geometrisch', value: 'Avenir, Montserrat, Corbel, "URW Gothic", source-sans-pro, sans-serif' },
  { label: 'Rund', value: 'ui-rounded, "Hiragino Maru Gothic ProN", Quicksand, Comfortaa, Manjari, "Arial Rounded MT", Calibri, sans-serif' },
  { label: 'Schmal', value: '"Roboto Condensed", "Arial Narrow", "Liberation Sans Narrow", "DejaVu Sans Condensed", sans-serif-condensed, sans-serif' },
  { label: 'Klassisch', value: 'Optima, Candara, "Noto Sans", source-sans-pro, sans-serif' },
  { label: 'Serif', value: 'Charter, "Bitstream Charter", "Sitka Text", Cambria, serif' },
  { label: 'Serif modern', value: '"Iowan Old Style", "Palatino Linotype", "URW Palladio L", P052, serif' },
  { label: 'Mono', value: 'ui-monospace, "Cascadia Code", "Source Code Pro", Menlo, Consolas, "DejaVu Sans Mono", monospace' },
];

const kHex = /^#[0-9a-f]{6}$/i;

export function isHexColour(value: unknown): value is string {
  return typeof value === 'string' && kHex.test(value);
}

/** Relative luminance of an sRGB colour (#rrggbb). */
export function luminance(hex: string): number {
  const channel = (i: number) => {
    const c = parseInt(hex.slice(i, i + 2), 16) / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(1) + 0.7152 * channel(3) + 0.0722 * channel(5);
}

/** Text on the accent: dark above luminance 0.5, else white. */
export function accentTextColour(accent: string): string {
  return isHexColour(accent) && luminance(accent) > 0.5 ? '#18181b' : '#ffffff';
}

function num(v: unknown, fallback: number, min: number, max: number): number {
  return typeof v === 'number' && Number.isFinite(v) ? Math.min(max, Math.max(min, v)) : fallback;
}

/**
 * Reads a stored appearance (server `theme` or local `vk-theme`): vars over the
 * defaults, bad values dropped. Null when it has neither mode nor vars.
 */
export function readAppearance(stored: unknown): Appearance | null {
  if (!stored || typeof stored !== 'object') return null;
  const s = stored as { mode?: unknown; vars?: unknown; v?: unknown };
  if (s.mode === undefined && s.vars === undefined) return null;
  const mode: ThemeMode = s.mode === 'light' || s.mode === 'dark' || s.mode === 'system' ? s.mode : 'system';
  const raw = s.vars && typeof s.vars === 'object' ? (s.vars as Record<string, unknown>) : {};
  const vars: ThemeVars = { ...kDefaultVars };
  if (isHexColour(raw.accent)) vars.accent = raw.accent;
  if (typeof raw.radius === 'string' && /^\d+(\.\d+)?rem$/.test(raw.radius)) vars.radius = raw.radius;
  if (vars.radius === '0.5rem' && s.v !== kAppearanceVersion) vars.radius = kDefaultVars.radius;
  vars.density = num(raw.density, kDefaultVars.density, 0.5, 2);
  if (typeof raw.fontUi === 'string' && raw.fontUi.trim()) vars.fontUi = raw.fontUi;
  vars.zoom = num(raw.zoom, kDefaultVars.zoom, 0.5, 2);
  if (raw.stil === 'normal' || raw.stil === 'holo' || raw.stil === 'flach') vars.stil = raw.stil;
  vars.holo = num(raw.holo, kDefaultVars.holo, 0, 100);
  return { mode, vars };
}

/** The form stored locally and on the server. */
export function storedForm(a: Appearance): { mode: ThemeMode; vars: ThemeVars; v: number } {
  return { mode: a.mode, vars: a.vars, v: kAppearanceVersion };
}

/** Puts an appearance on the page; `areaAccent` (#rrggbb) overrides the personal accent. */
export function applyAppearance(a: Appearance, areaAccent: string | null, root: HTMLElement = document.documentElement): void {
  if (a.mode === 'system') delete root.dataset.themeChoice;
  else root.dataset.themeChoice = a.mode;
  syncThemeMode(root);
  const accent = isHexColour(areaAccent) ? areaAccent : a.vars.accent;
  root.style.setProperty('--vk-accent', accent);
  root.style.setProperty('--vk-accent-fg', accentTextColour(accent));
  root.style.setProperty('--vk-radius', a.vars.radius);
  root.style.setProperty('--vk-density', String(a.vars.density));
  root.style.setProperty('--font-sans', a.vars.fontUi);
  root.style.setProperty('--vk-holo', String(a.vars.holo / 100));
  root.dataset.stil = a.vars.stil;
  root.style.zoom = a.vars.zoom === 1 ? '' : String(a.vars.zoom);
}

/** Light or dark: the person's choice, else what the system prefers. */
export function syncThemeMode(root: HTMLElement = document.documentElement): void {
  const systemDark = typeof matchMedia === 'function' && matchMedia('(prefers-color-scheme: dark)').matches;
  root.dataset.theme = root.dataset.themeChoice ?? (systemDark ? 'dark' : 'light');
}
