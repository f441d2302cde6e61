// Where the home installation is and which public key it wants. In a browser the
// interface is served by its own backend, so the address is the page's origin; the
// desktop program serves it itself and names the server on its bridge. The key comes
// from /fassung.json of that server at run time (one build serves every installation),
// else from the build settings VITE_VELKOR_URL / VITE_VELKOR_ANON_KEY.

export interface InstallationConfig {
  url: string;
  anonKey: string;
  /** The server's own version facts, when it answered. */
  server: { version?: string; git?: string; gebaut?: string } | null;
}

export async function loadInstallationConfig(fetcher: typeof fetch = fetch): Promise<InstallationConfig> {
  const desktopServer = window.velkorBridge?.server;
  const url = desktopServer || (import.meta.env.VITE_VELKOR_URL as string | undefined) || window.location.origin;
  let anonKey = (import.meta.env.VITE_VELKOR_ANON_KEY as string | undefined) ?? '';
  let server: InstallationConfig['server'] = null;
  try {
    const res = await fetcher(desktopServer ? `${desktopServer}/fassung.json` : '/fassung.json', { cache: 'no-store' });
    if (res.ok) {
      const j = (await res.json()) as { apikey?: unknown; version?: unknown; git?: unknown; gebaut?: unknown };
      if (typeof j.apikey === 'string' && j.apikey) anonKey = j.apikey;
      server = {
        ...(typeof j.version === 'string' ? { version: j.version } : {}),
        ...(typeof j.git === 'string' ? { git: j.git } : {}),
        ...(typeof j.gebaut === 'string' ? { gebaut: j.gebaut } : {}),
      };
    }
  } catch {
    // the page still starts; the start page says that the server does not answer
  }
  return { url, anonKey, server };
}
