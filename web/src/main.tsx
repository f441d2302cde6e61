// Start order: error capture first (so nothing is lost), then the backend client, the
// query cache and interface feedback, then the first render.
import { QueryClientProvider } from '@tanstack/react-query';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './app/App';
import { watchAuth } from './core/auth/authState';
import { createSessionStore } from './core/auth/sessionStore';
import { setHomeInstallation } from './core/backend/clientRegistry';
import { loadInstallationConfig } from './core/backend/runtimeConfig';
import { installDiagnostics } from './core/diagnostics/installDiagnostics';
import { applyStoredAppearance } from './core/frame/appearanceStore';
import { syncThemeMode } from './core/frame/appearance';
import { createQueryClient } from './core/queryClient';
import { FeedbackProvider } from './shared/feedback/FeedbackProvider';
import { installLinkCapture } from './shared/externalLinks';
import { kVersion } from './shared/version';
import { installTitleSync } from './shared/windowTitle';
import './index.css';

installDiagnostics();
document.title = `Velkor ${kVersion}`;
installLinkCapture();
installTitleSync();

// Light or dark: the stored choice of this browser, else the system; the variables in
// index.css do the rest. The frame applies the person's appearance once signed in.
applyStoredAppearance();
window.matchMedia('(prefers-color-scheme: dark)').addEventListener('change', () => syncThemeMode());

const config = await loadInstallationConfig();
watchAuth(setHomeInstallation({ url: config.url, anonKey: config.anonKey }, createSessionStore()));
const queryClient = createQueryClient();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <QueryClientProvider client={queryClient}>
      <FeedbackProvider>
        <App serverVersion={config.server?.version ?? null} />
      </FeedbackProvider>
    </QueryClientProvider>
  </StrictMode>,
);
