import { lazy, Suspense } from 'react';
import { CrashBoundary } from '../core/CrashBoundary';
import { AuthGate } from '../core/auth/AuthGate';

// Views beyond the start-up routing load as their own chunks.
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
        <AuthGate serverVersion={serverVersion} />
      )}
    </CrashBoundary>
  );
}
