// "Vorschau": the document's pages as drawn by the server, as A4 sheets over the view.
// A draft carries a flag that is not part of the picture and never prints, and can
// open the design panel; while it is open, preview, print and download use its design.
// The sheets fit the width at first and can be zoomed (on a phone, to read them).
import { FileDown, Loader2, Palette, Printer, X, ZoomIn, ZoomOut } from 'lucide-react';
import { useState } from 'react';
import { createPortal } from 'react-dom';
import { useFrame } from '../../../core/frame/frameContext';
import { errorMessage } from '../../../shared/backendError';
import { useEscape } from '../../../shared/feedback/escapeStack';
import { QueryState } from '../../../shared/QueryState';
import { Button } from '../../../shared/ui/Button';
import type { DocumentRow } from '../documentRules';
import { ownValues, sheetRadius, type Design } from '../layouts/designRules';
import { BusyIcon } from '../output/OutputButtons';
import { outputOffer } from '../output/outputRules';
import { useProduce } from '../output/useProduce';
import { DesignPanel } from './DesignPanel';
import { loadPreview, pageSource, usePreview, useSettled, type PreviewResult } from './previewApi';
import { printPages } from './printPages';

const kZoomSteps = [0.5, 0.75, 1, 1.5, 2, 3] as const;

/** The next zoom step up or down from `zoom`, staying within the steps. */
export function nextZoom(zoom: number, direction: 1 | -1): number {
  const steps = direction === 1 ? kZoomSteps : [...kZoomSteps].reverse();
  return steps.find((z) => (direction === 1 ? z > zoom : z < zoom)) ?? zoom;
}

interface PanelState {
  design: Design;
  basis: Design;
  start: Design;
}

export function PreviewOverlay({ d, onClose }: { d: DocumentRow; onClose: () => void }) {
  const { area } = useFrame();
  const draft = d.status === 'draft';
  const [panel, setPanel] = useState<PanelState | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [printing, setPrinting] = useState(false);
  const [zoom, setZoom] = useState(1);
  useEscape(onClose);

  // The panel's unsaved design replaces the document's own values.
  const own = panel ? ownValues(panel.design, panel.basis) : undefined;
  const settled = useSettled(own);
  const preview = usePreview(area, settled ? { document_id: d.id, design: settled } : { document_id: d.id });
  const { busy, produce } = useProduce(d, setError);
  const offer = outputOffer(d.doc_type, d.status);

  const toggleDesign = () => {
    if (panel) setPanel(null);
    else if (preview.data && !preview.isPlaceholderData) setPanel({ design: preview.data.design, basis: preview.data.basis, start: preview.data.design });
  };
  const print = async () => {
    setPrinting(true);
    setError(null);
    try {
      const sharp = await loadPreview(area, { document_id: d.id, design: own, skala: 3 });
      await printPages(sharp.seiten);
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setPrinting(false);
    }
  };

  // On the page's top level: inside the editor the overlay would share the stacking
  // context of the view and the frame's menu would paint over it.
  return createPortal(
    <div role="dialog" aria-modal="true" aria-label="Vorschau" className="fixed inset-0 z-40 flex flex-col bg-black/70 print:hidden">
      <div className="flex flex-wrap items-center gap-2 border-b border-line bg-surface px-4 py-2">
        <h2 className="mr-auto text-base font-semibold">Vorschau · {d.number ?? 'Entwurf'}</h2>
        {preview.isFetching ? <Loader2 size={16} aria-label="Vorschau wird aktualisiert" className="animate-spin text-fg-muted" /> : null}
        {draft ? (
          <Button aria-pressed={panel !== null} disabled={!panel && (!preview.data || preview.isPlaceholderData)} onClick={toggleDesign}>
            <Palette size={16} aria-hidden />
            {panel ? 'Design schließen' : 'Design'}
          </Button>
        ) : null}
        <Button disabled={printing} aria-busy={printing} onClick={() => void print()}>
          <BusyIcon busy={printing} icon={Printer} />
          Als PDF drucken
        </Button>
        <Button disabled={busy !== null} aria-busy={busy === 'pdf'} onClick={() => void produce('pdf', own)}>
          <BusyIcon busy={busy === 'pdf'} icon={FileDown} />
          {offer.pdfLabel}
        </Button>
        <div role="group" aria-label="Zoom" className="flex items-center">
          <Button variant="ghost" aria-label="Verkleinern" disabled={zoom <= 0.5} onClick={() => setZoom((z) => nextZoom(z, -1))}>
            <ZoomOut size={16} aria-hidden />
          </Button>
          <button type="button" title="Einpassen" className="w-14 text-center text-sm tabular-nums text-fg-muted hover:text-fg" onClick={() => setZoom(1)}>
            {Math.round(zoom * 100)} %
          </button>
          <Button variant="ghost" aria-label="Vergrößern" disabled={zoom >= 3} onClick={() => setZoom((z) => nextZoom(z, 1))}>
            <ZoomIn size={16} aria-hidden />
          </Button>
        </div>
        <Button variant="ghost" aria-label="Vorschau schließen" onClick={onClose}>
          <X size={16} aria-hidden />
        </Button>
      </div>
      {error ? (
        <div role="alert" className="border-b border-danger/40 bg-danger-soft px-4 py-2 text-sm text-danger">
          {error}
        </div>
      ) : null}
      <div className="flex min-h-0 flex-1">
        <div className="min-w-0 flex-1 overflow-auto p-2 sm:p-6" data-testid="vorschau-flaeche">
          <div className="mx-auto" style={{ width: `${zoom * 100}%`, maxWidth: `${210 * zoom}mm` }}>
            <QueryState query={preview} what="Die Vorschau" empty="Die Vorschau hat keine Seiten.">
              {(p) => <Sheets p={p} flag={draft} />}
            </QueryState>
          </div>
        </div>
        {panel && draft ? (
          <DesignPanel
            d={d}
            design={panel.design}
            basis={panel.basis}
            start={panel.start}
            accent={preview.data?.akzent ?? '#6d28d9'}
            onChange={(design) => setPanel((s) => (s ? { ...s, design } : s))}
          />
        ) : null}
      </div>
    </div>,
    document.body,
  );
}

function Sheets({ p, flag }: { p: PreviewResult; flag: boolean }) {
  const radius = sheetRadius(p.vorlage);
  const ratio = p.breite_pt > 0 && p.hoehe_pt > 0 ? `${p.breite_pt} / ${p.hoehe_pt}` : '210 / 297';
  if (!p.seiten.length) return <p className="text-sm text-white">Die Vorschau hat keine Seiten.</p>;
  return (
    <div className="space-y-6">
      {p.seiten.map((png, i) => (
        <div key={i} className="relative">
          <div className="overflow-hidden bg-white shadow-2xl" style={{ borderRadius: radius, aspectRatio: ratio }}>
            <img src={pageSource(png)} alt={`Seite ${i + 1} von ${p.seiten.length}`} className="block h-auto w-full" />
          </div>
          {flag && i === 0 ? (
            <div className="pointer-events-none absolute right-1 top-8 rotate-6 sm:-right-3 rounded bg-amber-400 px-3 py-1 text-xs font-semibold text-amber-950 shadow-lg print:hidden">
              Vorschau eines Entwurfs — noch nicht finalisiert
            </div>
          ) : null}
        </div>
      ))}
    </div>
  );
}
