// "Bereich": how the area looks, what it does (for the assistant), its hourly rate,
// its visible modules and removing the sample catalogue.
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { writeAreaSetting } from '../../shared/areaSettings';
import { dataOrThrow } from '../../shared/backendError';
import { useErrorToast, useFeedback } from '../../shared/feedback/feedbackContext';
import { Button } from '../../shared/ui/Button';
import { Card } from '../../shared/ui/Card';
import { Input } from '../../shared/ui/Input';
import { clientForArea, homeClient } from '../backend/clientRegistry';
import { isHexColour } from '../frame/appearance';
import { useFrame } from '../frame/frameContext';
import { ModulesSection } from '../frame/settings/ModulesSection';
import { PictureField } from './CropDialog';
import { TextField } from './fields';
import { useSettingsDraft } from './settingsDraft';

/** The symbol without a picture: the first two letters, upper-cased. */
export function areaInitials(name: string): string {
  return Array.from(name.trim()).slice(0, 2).join('').toUpperCase();
}

/** The hourly rate in whole euros from the stored cents (a text; older areas hold a number). */
export function rateEuros(settings: unknown): string {
  const v = settings && typeof settings === 'object' ? (settings as Record<string, unknown>).stundensatz_cents : null;
  const cents = typeof v === 'number' ? v : typeof v === 'string' && /^\d+$/.test(v) ? Number(v) : null;
  return cents === null ? '' : String(Math.round(cents / 100));
}

function settingText(settings: unknown, key: string): string {
  const v = settings && typeof settings === 'object' ? (settings as Record<string, unknown>)[key] : undefined;
  return typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '';
}

export default function AreaTab() {
  const frame = useFrame();
  const d = useSettingsDraft();
  const queryClient = useQueryClient();
  const { confirm, toast } = useFeedback();
  const showError = useErrorToast();
  const settings = frame.area.settings;
  const [profil, setProfil] = useState(() => settingText(settings, 'profil'));
  const [rate, setRate] = useState(() => rateEuros(settings));
  const colour = d.area.accent_color ?? '';

  // The shared writer: the area shows the change at once and takes it back on error.
  const saveSetting = async (key: string, value: string | null) => {
    const ok = await writeAreaSetting({
      queryClient,
      client: clientForArea(frame.area.id),
      areaQueryKeys: [['workspaces']],
      workspaceId: frame.area.id,
      patch: { [key]: value },
      toast,
    });
    if (!ok) {
      if (key === 'profil') setProfil(settingText(settings, 'profil'));
      if (key === 'stundensatz_cents') setRate(rateEuros(settings));
    }
  };

  const removeCatalogue = async () => {
    const ok = await confirm({
      title: 'Beispiel-Katalog aus diesem Bereich entfernen?',
      message:
        'Unbenutzte Bausteine werden ausgeblendet (nicht gelöscht), unbenutzte Auftragsvorlagen entfernt. Alles, was schon in einem Auftrag steckt, bleibt unberührt.',
      confirmLabel: 'Entfernen',
      variant: 'danger',
    });
    if (!ok) return;
    try {
      const r = dataOrThrow(await homeClient().rpc('entferne_startkatalog', { p_workspace_id: frame.area.id })) as {
        bausteine_deaktiviert: number;
        vorlagen_entfernt: number;
      };
      // Nothing removed is said as such, not as "0 removed": there may be no catalogue at all yet.
      if (!r.bausteine_deaktiviert && !r.vorlagen_entfernt) toast('Nichts zu entfernen: In diesem Bereich liegen keine unbenutzten Beispiel-Bausteine oder -Vorlagen.');
      else toast(`${r.bausteine_deaktiviert} Baustein(e) ausgeblendet, ${r.vorlagen_entfernt} Vorlage(n) entfernt.`, 'success');
    } catch (e) {
      showError(e);
    }
  };

  return (
    <div className="space-y-4">
      <Card title="Darstellung des Bereichs">
        <div className="grid gap-4 sm:max-w-xl">
          <TextField label="Name des Bereichs" required value={d.area.name} onChange={(name) => d.setArea({ name })} />
          <div>
            <p className="mb-1 text-sm font-medium text-fg">Bereichsfarbe</p>
            <div className="flex items-center gap-2">
              <input
                type="color"
                aria-label="Bereichsfarbe wählen"
                value={isHexColour(colour) ? colour : '#6d28d9'}
                onChange={(e) => d.setArea({ accent_color: e.target.value })}
                className="h-9 w-12"
              />
              <Input
                aria-label="Bereichsfarbe"
                value={colour}
                placeholder="#6d28d9"
                onChange={(e) => d.setArea({ accent_color: e.target.value.trim() || null })}
                className="w-32"
              />
            </div>
          </div>
          <div className="flex items-end gap-4">
            {!d.area.bereich_badge ? (
              <span
                aria-hidden
                className="flex h-14 w-14 items-center justify-center rounded-full text-lg font-semibold text-white"
                style={{ background: isHexColour(colour) ? colour : '#6d28d9' }}
              >
                {areaInitials(d.area.name)}
              </span>
            ) : null}
            <PictureField
              label="Bereichsbild (Symbol)"
              accept="image/png,image/jpeg,image/svg+xml,image/webp"
              value={d.area.bereich_badge}
              onChange={(bereich_badge) => d.setArea({ bereich_badge })}
            />
          </div>
        </div>
      </Card>
      <Card title="Was macht dieser Bereich?">
        <div className="grid gap-4 sm:max-w-xl">
          <TextField
            label="Was macht dieser Bereich?"
            multiline
            value={profil}
            onChange={setProfil}
            onBlur={() => {
              if (profil !== settingText(settings, 'profil')) void saveSetting('profil', profil.trim() || null);
            }}
          />
          <TextField
            label="Standard-Stundensatz (netto, optional)"
            inputMode="numeric"
            value={rate}
            onChange={(v) => setRate(v.replace(/[^\d]/g, ''))}
            onBlur={() => {
              if (rate !== rateEuros(settings)) void saveSetting('stundensatz_cents', rate ? String(Number(rate) * 100) : null);
            }}
            hint="Die KI nutzt ihn für Preisschätzungen. Bestehende Aufträge behalten ihren eigenen Satz."
          />
        </div>
      </Card>
      <ModulesSection />
      <Card title="Beispiel-Katalog entfernen">
        <Button onClick={() => void removeCatalogue()}>Beispiel-Katalog entfernen</Button>
      </Card>
    </div>
  );
}
