// "Dokument-Layouts": one tab per kind (a dot where the kind has its own layout at the
// level in force), the design controls and a live sample drawn by the server.
import { useState } from 'react';
import { useFrame } from '../../../core/frame/frameContext';
import { useErrorToast, useFeedback } from '../../../shared/feedback/feedbackContext';
import { QueryState } from '../../../shared/QueryState';
import { Button } from '../../../shared/ui/Button';
import { Card } from '../../../shared/ui/Card';
import { cn } from '../../../shared/ui/cn';
import { kBuiltInKinds, kindLabel } from '../documentRules';
import { useKinds } from '../documentsApi';
import { pageSource, usePreview, useSettled } from '../preview/previewApi';
import { DesignControls } from './DesignControls';
import { cleanDesign, sheetRadius, type Design } from './designRules';
import { activeLevel, companyIdOf, hasOwnLayout, layoutAt, type LayoutRow } from './layoutRules';
import { useLayouts, useSaveLayout } from './layoutsApi';

export function LayoutsCard() {
  const { area } = useFrame();
  const kinds = useKinds(area);
  const layouts = useLayouts(area);
  const [kind, setKind] = useState('invoice');
  if (!companyIdOf(area)) {
    return (
      <Card title="Dokument-Layouts">
        <p className="text-sm text-fg-muted">Dieser Bereich hängt an keinem Unternehmen.</p>
      </Card>
    );
  }
  const builtIn = kBuiltInKinds.map((k) => k.key as string);
  const tabs = [...builtIn, ...(kinds.data ?? []).filter((k) => k.active && !builtIn.includes(k.key)).map((k) => k.key)];
  const level = activeLevel(area);
  return (
    <Card title="Dokument-Layouts">
      <QueryState query={layouts} what="Die Layouts" isEmpty={() => false}>
        {(rows) => (
          <div className="space-y-4">
            <div role="tablist" aria-label="Dokumenttyp" className="flex flex-wrap gap-1">
              {tabs.map((k) => (
                <button
                  key={k}
                  type="button"
                  role="tab"
                  aria-selected={k === kind}
                  onClick={() => setKind(k)}
                  className={cn('inline-flex items-center gap-1.5 rounded-vk px-3 py-1.5 text-sm', k === kind ? 'bg-accent text-accent-fg' : 'hover:bg-subtle')}
                >
                  {kindLabel(k, kinds.data ?? [])}
                  {hasOwnLayout(rows, area.id, level, k) ? <span aria-label="eigenes Layout" className="h-1.5 w-1.5 rounded-full bg-current" /> : null}
                </button>
              ))}
            </div>
            <KindLayout key={`${kind}-${level}`} kind={kind} label={kindLabel(kind, kinds.data ?? [])} rows={rows} />
          </div>
        )}
      </QueryState>
    </Card>
  );
}

function KindLayout({ kind, label, rows }: { kind: string; label: string; rows: LayoutRow[] }) {
  const { area } = useFrame();
  const { toast, confirm } = useFeedback();
  const showError = useErrorToast();
  const save = useSaveLayout(area);
  const stored = layoutAt(rows, area.id, activeLevel(area), kind);
  const own = Object.keys(stored).length > 0;
  const [draft, setDraft] = useState<Design>(stored);
  const [busy, setBusy] = useState(false);
  const settled = useSettled(draft);
  const sample = usePreview(area, { workspace_id: area.id, doc_type: kind, design: settled, muster: true });

  const write = async (design: Design, done: string) => {
    setBusy(true);
    try {
      await save(kind, design);
      setDraft(design);
      toast(done, 'success');
    } catch (e) {
      showError(e);
    } finally {
      setBusy(false);
    }
  };
  const reset = async () => {
    const ok = await confirm({
      title: `Layout für ${label} zurücksetzen?`,
      message: 'Dieser Dokumenttyp nutzt danach wieder das Standard-Design des Bereichs. Bereits ausgestellte Belege bleiben unverändert.',
      confirmLabel: 'Zurücksetzen',
    });
    if (ok) await write({}, 'Auf Bereichs-Standard zurückgesetzt.');
  };

  return (
    <div className="grid gap-4 xl:grid-cols-[minmax(0,24rem)_minmax(0,1fr)]">
      <div className="space-y-3">
        <DesignControls
          value={draft}
          onChange={setDraft}
          inherited={sample.data?.basis}
          inheritedAccent={sample.data?.akzent ?? '#6d28d9'}
          startAccent={stored.accent ?? null}
          disabled={busy}
        />
        <div className="flex flex-wrap gap-2">
          <Button variant="primary" disabled={busy} onClick={() => void write(cleanDesign(draft), `Layout für ${label} gespeichert.`)}>
            Layout für {label} speichern
          </Button>
          {own ? (
            <Button variant="ghost" disabled={busy} onClick={() => void reset()}>
              Auf Bereichs-Standard zurücksetzen
            </Button>
          ) : null}
        </div>
      </div>
      <div aria-label={`Muster: ${label}`} className="min-w-0">
        <QueryState query={sample} what="Das Muster" isEmpty={(p) => p.seiten.length === 0} empty="Das Muster hat keine Seiten.">
          {(p) => (
            <div className="overflow-hidden border border-line bg-white shadow" style={{ borderRadius: sheetRadius(p.vorlage) }}>
              <img src={pageSource(p.seiten[0]!)} alt={`Muster ${label}`} className="block h-auto w-full" />
            </div>
          )}
        </QueryState>
      </div>
    </div>
  );
}
