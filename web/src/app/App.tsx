import { lazy, Suspense } from 'react';
import { CrashBoundary } from '@/core/CrashBoundary';
import { AuthGate } from '@/core/auth/AuthGate';
import { ViewComponentsContext, type ViewComponents } from '@/core/frame/viewComponents';
import { kTabComponents } from './settingsTabRegistry';
import { kViewComponents } from './viewRegistry';

// Views beyond the start-up routing load as their own chunks.
const ComponentGallery = lazy(() => import('./ComponentGallery'));

// The frame in core renders what the shell hands it here.
const kComponents: ViewComponents = {
  views: kViewComponents,
  settingsTabs: kTabComponents,
  overlay: lazy(() => import('@/vault/VaultGate')),
  areaSetup: lazy(() => import('@/ai/setup/AiSetupDialog')),
  startTiles: [lazy(() => import('@/books/tax/SmallBusinessTile'))],
};

export function App({ serverVersion }: { serverVersion: string | null }) {
  const path = window.location.pathname;
  return (
    <CrashBoundary name="App">
      {path === '/oberflaeche' ? (
        <Suspense fallback={<p className="p-6 text-sm text-fg-muted">Wird geladen …</p>}>
          <ComponentGallery />
        </Suspense>
      ) : (
        <ViewComponentsContext.Provider value={kComponents}>
          <AuthGate serverVersion={serverVersion} />
        </ViewComponentsContext.Provider>
      )}
    </CrashBoundary>
  );
}
