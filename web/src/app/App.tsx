import { lazy, Suspense } from 'react';
import { CrashBoundary } from '../core/CrashBoundary';
import { StartPage } from '../core/StartPage';

// Views beyond the start page load as their own chunks.
const ComponentGallery = lazy(() => import('./ComponentGallery'));

export function App({ serverVersion }: { serverVersion: string | null }) {
  const path = window.location.pathname;
  return (
    <CrashBoundary name="App">
      {path === '/oberflaeche' ? (
        <Suspense fallback={<p className="p-6 text-sm text-fg-muted">Wird geladen …</p>}>
          <ComponentGallery />
        </Suspense>
      ) : (
        <StartPage serverVersion={serverVersion} />
      )}
    </CrashBoundary>
  );
}
