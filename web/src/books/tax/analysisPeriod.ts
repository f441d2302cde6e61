// The period of the profit analysis that the tax view receives: a preset kept under
// `gewinn.zeitraum` (default the last 30 days) or a free range.
import { addDays, type CivilDate } from '@/shared/dates';

export const kPresets: readonly [string, string][] = [
  ['heute', 'Heute'],
  ['gestern', 'Gestern'],
  ['7', '7 Tage'],
  ['30', '30 Tage'],
  ['90', '90 Tage'],
  ['monat', 'Dieser Monat'],
  ['jahr', 'Dieses Jahr'],
  ['alles', 'Alles'],
];

export function presetRange(preset: string, today: CivilDate): { from: string; to: string } {
  const [y, m] = today.split('-');
  switch (preset) {
    case 'heute':
      return { from: today, to: today };
    case 'gestern': {
      const d = addDays(today, -1);
      return { from: d, to: d };
    }
    case '7':
    case '90':
      return { from: addDays(today, -Number(preset) + 1), to: today };
    case 'monat':
      return { from: `${y}-${m}-01`, to: today };
    case 'jahr':
      return { from: `${y}-01-01`, to: today };
    case 'alles':
      return { from: '2000-01-01', to: today };
    default:
      return { from: addDays(today, -29), to: today };
  }
}
