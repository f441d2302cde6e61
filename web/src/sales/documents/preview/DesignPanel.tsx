// "Design dieses Belegs": the design controls for a draft, next to its preview. Saving
// for the document stores only what differs from the design without its own values;
// "Als Standard" hands the whole look to the company.
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { clientForArea } from '../../../core/backend/clientRegistry';
import { useFrame } from '../../../core/frame/frameContext';
import { dataOrThrow } from '../../../shared/backendError';
import { useErrorToast, useFeedback } from '../../../shared/feedback/feedbackContext';
import { Button } from '../../../shared/ui/Button';
import type { DocumentRow } from '../documentRules';
import { useDocumentActions } from '../documentsApi';
import { DesignControls } from '../layouts/DesignControls';
import { cleanDesign, ownValues, type Design } from '../layouts/designRules';

export function DesignPanel({
  d,
  design,
  basis,
  start,
  accent,
  onChange,
}: {
  d: DocumentRow;
  design: Design;
  basis: Design;
  start: Design;
  accent: string;
  onChange: (design: Design) => void;
}) {
  const { area } = useFrame();
  const qc = useQueryClient();
  const actions = useDocumentActions(area);
  const { toast } = useFeedback();
  const showError = useErrorToast();
  const [busy, setBusy] = useState(false);
  const run = async (work: () => PromiseLike<unknown>, done: string) => {
    setBusy(true);
    try {
      await work();
      toast(done, 'success');
    } catch (e) {
      showError(e);
    } finally {
      setBusy(false);
    }
  };
  const saveForDocument = () => run(() => actions.update(d.id, { design: ownValues(design, basis) }), 'Design für diesen Beleg gespeichert.');
  const saveAsDefault = () =>
    run(async () => {
      dataOrThrow(await clientForArea(area.id).rpc('beleg_design_als_standard', { p_workspace_id: area.id, p_design: cleanDesign(design) }));
      await Promise.all([qc.invalidateQueries({ queryKey: ['documents', 'vorschau'] }), qc.invalidateQueries({ queryKey: ['unternehmen'] })]);
    }, 'Als Standard-Design des Unternehmens gespeichert.');

  return (
    <aside aria-label="Design dieses Belegs" className="w-[22rem] shrink-0 space-y-4 overflow-auto border-l border-line bg-surface p-4">
      <div>
        <h3 className="text-base font-semibold">Design dieses Belegs</h3>
        <p className="text-xs text-fg-muted">Wirkt sofort in der Vorschau — und im heruntergeladenen PDF.</p>
      </div>
      <DesignControls value={design} onChange={onChange} inheritedAccent={accent} startAccent={start.accent ?? null} disabled={busy} />
      <div className="flex flex-col gap-2">
        <Button variant="primary" disabled={busy} onClick={() => void saveForDocument()}>
          Für diesen Beleg speichern
        </Button>
        <Button disabled={busy} onClick={() => void saveAsDefault()}>
          Als Standard für den Bereich
        </Button>
        <Button variant="ghost" disabled={busy} onClick={() => onChange(basis)}>
          Auf Bereichs-Standard zurücksetzen
        </Button>
      </div>
    </aside>
  );
}
