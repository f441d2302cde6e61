// "Belegkopf" of an area: from the company or its own. Its own letterhead keeps only
// the entries that differ; everything left empty follows the company, also later.
// Each field is saved when it is left; switching back keeps the entries.
import { useQueryClient } from '@tanstack/react-query';
import { useId, useState } from 'react';
import { homeClient } from '../../../core/backend/clientRegistry';
import { identityProblems } from '../../../core/company/companyRules';
import { PictureField } from '../../../core/company/CropDialog';
import { useCompanyRow } from '../../../core/company/settingsDraft';
import { useFrame } from '../../../core/frame/frameContext';
import { dataOrThrow } from '../../../shared/backendError';
import { useErrorToast } from '../../../shared/feedback/feedbackContext';
import { Button } from '../../../shared/ui/Button';
import { Card } from '../../../shared/ui/Card';
import { Input } from '../../../shared/ui/Input';
import { companyPlaceholder, kLegalFields, kSenderFields, legalDeviations, readSender, senderPatch, type SenderField } from './letterheadRules';

export function LetterheadCard() {
  const { area } = useFrame();
  const qc = useQueryClient();
  const showError = useErrorToast();
  const companyId = typeof area.unternehmen_id === 'string' && area.unternehmen_id ? area.unternehmen_id : null;
  const company = useCompanyRow(companyId);
  const own = area.beleg_ebene === 'bereich';
  const sender = readSender(area.beleg_absender);
  const logo = typeof area.bereich_logo === 'string' && area.bereich_logo ? area.bereich_logo : null;
  const [legalOpen, setLegalOpen] = useState(() => legalDeviations(sender) > 0);
  const [busy, setBusy] = useState(false);

  const save = async (patch: Record<string, unknown>) => {
    setBusy(true);
    try {
      dataOrThrow(await homeClient().rpc('einstellungen_speichern', { p_workspace_id: area.id, p_bereich: patch }));
      await qc.invalidateQueries({ queryKey: ['workspaces'] });
    } catch (e) {
      showError(e);
    } finally {
      setBusy(false);
    }
  };
  const leave = (key: string, text: string) => {
    // A wrong IBAN or VAT id would be printed on every document: it is not saved.
    const problem = key === 'iban' || key === 'vat_id' ? identityProblems({ [key]: text })[key] : null;
    if (problem) {
      showError(new Error(`Nichts gespeichert: ${problem}`));
      return;
    }
    const next = senderPatch(sender, key, text);
    if (next) void save({ beleg_absender: next });
  };

  const block = company.data?.company ?? {};
  const companyValue = (key: string): unknown => {
    if (key === 'name') return block.name || company.data?.name;
    if (key === 'legal_form') return company.data?.legal_form;
    return block[key];
  };
  const fields = (list: readonly SenderField[]) => (
    <div className="grid gap-3 sm:grid-cols-2">
      {list.map((f) => (
        <SenderInput key={`${f.key}-${sender[f.key] ?? ''}`} field={f} value={sender[f.key] ?? ''} placeholder={companyPlaceholder(companyValue(f.key))} disabled={!own} onLeave={leave} />
      ))}
    </div>
  );
  const deviating = legalDeviations(sender);

  return (
    <Card title="Belegkopf">
      <div className="space-y-4 text-sm">
        <div className="flex gap-2" role="radiogroup" aria-label="Belegkopf">
          <Button variant={own ? 'ghost' : 'primary'} role="radio" aria-checked={!own} disabled={busy} onClick={() => own && void save({ beleg_ebene: 'unternehmen' })}>
            Vom Unternehmen
          </Button>
          <Button variant={own ? 'primary' : 'ghost'} role="radio" aria-checked={own} disabled={busy} onClick={() => !own && void save({ beleg_ebene: 'bereich' })}>
            Eigener
          </Button>
        </div>
        {own ? (
          <div className="space-y-1 text-fg-muted">
            <p>
              Dieser Bereich hat einen eigenen Belegkopf. Was du hier leer lässt, kommt weiterhin vom Unternehmen {company.data?.name ?? ''} — auch wenn es sich dort später
              ändert. Es wird nichts kopiert.
            </p>
            <p>Zurückschalten geht jederzeit und verliert nichts: Die Abweichungen bleiben gespeichert, sie wirken nur nicht mehr.</p>
          </div>
        ) : null}
        <div>
          <PictureField label="Bereichslogo" shape="rect" value={logo} accept="image/*" onChange={(url) => void save({ bereich_logo: url })} />
          {logo && !own ? (
            <p role="status" className="mt-1 text-xs text-warning">
              Das Bereichslogo ist gespeichert, erscheint aber erst auf Belegen, wenn dieser Bereich einen eigenen Belegkopf hat.
            </p>
          ) : null}
        </div>
        <section aria-label="Abweichende Angaben" className="space-y-2">
          <h3 className="font-medium">Abweichende Angaben</h3>
          {fields(kSenderFields)}
        </section>
        <div className="space-y-2">
          <div className="flex items-center gap-3">
            <Button size="sm" variant="ghost" aria-expanded={legalOpen} onClick={() => setLegalOpen((o) => !o)}>
              Rechtliche Angaben abweichend setzen
            </Button>
            {deviating > 0 ? <span className="text-xs font-medium text-danger">{deviating} abweichend</span> : null}
          </div>
          {legalOpen ? (
            <div className="space-y-2">
              <p className="rounded-vk border border-warning/40 bg-warning-soft p-2 text-xs text-warning">Ein Unternehmen ist steuerlich eine Einheit</p>
              {fields(kLegalFields)}
            </div>
          ) : null}
        </div>
      </div>
    </Card>
  );
}

function SenderInput({ field, value, placeholder, disabled, onLeave }: { field: SenderField; value: string; placeholder: string; disabled: boolean; onLeave: (key: string, text: string) => void }) {
  const id = useId();
  return (
    <div>
      <label htmlFor={id} className="mb-1 block font-medium">
        {field.label}
      </label>
      <Input id={id} defaultValue={value} placeholder={placeholder} disabled={disabled} onBlur={(e) => onLeave(field.key, e.target.value)} />
    </div>
  );
}
