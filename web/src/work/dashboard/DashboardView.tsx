// "Übersicht" until the dashboard has its contents: the first steps of a new company and
// the way into the area's views.
import { Suspense } from 'react';
import { useFrame } from '@/core/frame/frameContext';
import { useViewComponents } from '@/core/frame/viewComponents';
import { visibleViews } from '@/core/frame/viewTable';
import { Card } from '@/shared/ui/Card';
import { StartChecklist } from './StartChecklist';

export default function DashboardView() {
  const frame = useFrame();
  const { startTiles = [] } = useViewComponents();
  const views = visibleViews(frame.area.modules as Record<string, unknown> | null, frame.desktop).filter((v) => v.group !== 'system' && v.view !== 'dashboard');
  return (
    <div className="space-y-4">
      <h1 className="text-2xl font-semibold tracking-tight text-fg">{frame.area.name}</h1>
      <StartChecklist />
      {startTiles.length > 0 && (
        <div className="grid gap-4 md:grid-cols-2">
          {startTiles.map((Tile, i) => (
            <Suspense key={i} fallback={null}>
              <Tile />
            </Suspense>
          ))}
        </div>
      )}
      <Card title="Übersicht">
        <p className="mb-3 text-sm text-fg-muted">Wohin möchtest du?</p>
        <div className="flex flex-wrap gap-2">
          {views.map((v) => (
            <button
              key={v.view}
              type="button"
              onClick={() => frame.go(v.view)}
              className="rounded-vk border border-line bg-surface px-3 py-1.5 text-sm text-fg hover:bg-subtle"
            >
              {v.label}
            </button>
          ))}
        </div>
      </Card>
    </div>
  );
}
