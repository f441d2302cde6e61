// One firm: name, legal name, website (opened through the link opener), VAT id, tax
// number, address, notes, and what hangs on it. Deleting names what it detaches.
import { ArrowLeft } from 'lucide-react';
import { useEffect } from 'react';
import type { AreaRow } from '@/core/company/rows';
import { useOwnBackControl } from '@/core/frame/frameContext';
import { openExternal } from '@/shared/externalLinks';
import { useErrorToast, useFeedback } from '@/shared/feedback/feedbackContext';
import { Button } from '@/shared/ui/Button';
import { companyImpact, removeCompany, useCompany, useCompanyRelations, useRefreshBook } from './addressBookApi';
import { DetailField } from './BookDialog';
import { addressLine, companyDeleteMessage, mapHref, websiteHref, websiteLabel, type AddressCompanyRow } from './addressRules';
import { kMapService } from './mapService';
import { CompanyRelationSections } from './RelationSections';

export function CompanyDetail({ area, companyId, onBack, onEdit, openThing }: {
  area: AreaRow;
  companyId: string;
  onBack: () => void;
  onEdit: (c: AddressCompanyRow) => void;
  openThing: (type: string, id: string) => void;
}) {
  useOwnBackControl();
  const company = useCompany(area, companyId);
  const relations = useCompanyRelations(area, companyId);
  const { confirm, toast } = useFeedback();
  const showError = useErrorToast();
  const refresh = useRefreshBook();

  // A firm that cannot be read (deleted, another company's) sends the view back to the list.
  const failed = company.isError;
  useEffect(() => {
    if (failed) onBack();
  }, [failed, onBack]);
  const c = company.data;
  if (!c) return <p className="p-4 text-sm text-fg-muted">Wird geladen …</p>;

  const remove = async () => {
    try {
      const impact = await companyImpact(area, c.id);
      const ok = await confirm({ title: `Firma „${c.name}“ löschen?`, message: companyDeleteMessage(impact), confirmLabel: 'Löschen', variant: 'danger' });
      if (!ok) return;
      await removeCompany(area, c.id);
      toast('Firma gelöscht.', 'success');
      refresh();
      onBack();
    } catch (e) {
      showError(e);
    }
  };
  const line = addressLine(c.address);

  return (
    <div className="space-y-4">
      <button type="button" onClick={onBack} className="inline-flex items-center gap-1 text-sm text-fg-muted hover:text-fg">
        <ArrowLeft size={14} aria-hidden /> Alle Firmen
      </button>
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h2 className="text-xl font-semibold text-fg">{c.name}</h2>
          {c.legal_name ? <p className="text-sm text-fg-muted">{c.legal_name}</p> : null}
        </div>
        <div className="flex gap-2">
          <Button onClick={() => onEdit(c)}>Bearbeiten</Button>
          <Button variant="danger" onClick={() => void remove()}>
            Löschen
          </Button>
        </div>
      </div>
      <dl className="max-w-2xl">
        <DetailField label="Website">
          {c.website ? (
            <button type="button" className="text-accent hover:underline" onClick={() => openExternal(websiteHref(c.website!))}>
              {websiteLabel(c.website)}
            </button>
          ) : null}
        </DetailField>
        <DetailField label="USt-IdNr.">{c.vat_id}</DetailField>
        <DetailField label="Steuernummer">{c.tax_number}</DetailField>
        <DetailField label="Adresse">
          {line ? (
            <>
              {line}{' '}
              <button type="button" className="text-accent hover:underline" onClick={() => openExternal(mapHref(line, kMapService))}>
                Karte
              </button>
            </>
          ) : null}
        </DetailField>
      </dl>
      {c.notes ? <p className="max-w-2xl whitespace-pre-wrap text-sm text-fg">{c.notes}</p> : null}
      {relations.data ? <CompanyRelationSections data={relations.data} open={openThing} /> : null}
    </div>
  );
}
