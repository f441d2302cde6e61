// "Unternehmen": name, trade and logo of the company, and whether its members see the
// company folder ("Vedizedaze") in the menu.
import { QueryState } from '../../shared/QueryState';
import { Card } from '../../shared/ui/Card';
import { Select } from '../../shared/ui/Select';
import { kAreaKinds } from '../frame/AreaSwitcher';
import { PictureField } from './CropDialog';
import { TextField } from './fields';
import { useSettingsDraft } from './settingsDraft';

export default function CompanyTab() {
  const d = useSettingsDraft();
  return (
    <QueryState query={d.companyRow} what="Unternehmen" isEmpty={() => false}>
      {() =>
        d.company ? (
          <Card title="Unternehmen">
            <div className="grid gap-4 sm:max-w-xl">
              <TextField label="Name des Unternehmens" required value={d.company.name} onChange={(name) => d.setCompany({ name })} />
              <div>
                <p className="mb-1 text-sm font-medium text-fg">Branche</p>
                <Select
                  aria-label="Branche"
                  value={d.company.branche}
                  onChange={(branche) => d.setCompany({ branche })}
                  options={Object.entries(kAreaKinds).map(([value, label]) => ({ value, label }))}
                />
                <p className="mt-1 text-xs text-fg-muted">
                  Steuert die Grundausstattung an Katalogdaten. Nicht zu verwechseln mit der Art eines Bereichs — die entscheidet, welche Module dort
                  vorausgewählt sind.
                </p>
              </div>
              <PictureField
                label="Logo des Unternehmens"
                shape="rect"
                accept="image/png,image/jpeg,image/svg+xml,image/webp"
                value={typeof d.company.company.logo === 'string' ? d.company.company.logo : null}
                onChange={(logo) => d.setBlock({ logo: logo ?? undefined })}
              />
              <label className="flex items-start gap-2 text-sm text-fg">
                <input
                  type="checkbox"
                  className="mt-1"
                  checked={d.company.vedizedaze_aktiv === true}
                  onChange={(e) => d.setCompany({ vedizedaze_aktiv: e.target.checked })}
                />
                <span>
                  Firmenordner „Vedizedaze“ im Menü zeigen
                  <span className="block text-xs text-fg-muted">
                    Für Firmen, die einen gemeinsamen Ordner im Cloud-Laufwerk pflegen. Wo er liegt, stellt jedes Mitglied einmal auf seinem
                    Rechner ein.
                  </span>
                </span>
              </label>
            </div>
          </Card>
        ) : null
      }
    </QueryState>
  );
}
