// Desktop or browser. The desktop program puts its command bridge on the window as
// `velkorBridge` before the page loads; its presence is the whole test. Local commands
// are only ever sent in the desktop program, through the bridge module loaded on the
// first call.

export interface DesktopBridge {
  /** The server this installation of the program talks to (its own setting). */
  server?: string;
  /** Runs a local command; rejects with the command's German message. */
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  /** The opener: hands a web, mail or telephone address to the system. */
  openUrl(url: string): Promise<void>;
  /** The program's window; errors of these calls are the caller's to ignore. */
  window?: {
    setTitle(title: string): Promise<void>;
    hide(): Promise<void>;
    isMinimized(): Promise<boolean>;
    isVisible(): Promise<boolean>;
    /** From the first call on, the close button only reports here; answers the unsubscribe. */
    onCloseRequested(callback: () => void): Promise<() => void>;
    onFocusChanged(callback: (focused: boolean) => void): () => void;
    onResized(callback: (size: { width: number; height: number }) => void): () => void;
  };
  /** Start with the session. */
  autostart?: { isEnabled(): Promise<boolean>; enable(): Promise<void>; disable(): Promise<void> };
  process?: { exit(code?: number): Promise<void>; restart(): Promise<void> };
}

declare global {
  interface Window {
    velkorBridge?: DesktopBridge;
    showDirectoryPicker?: unknown;
  }
}

export function isDesktop(): boolean {
  return typeof window !== 'undefined' && window.velkorBridge !== undefined;
}

export type FolderAccess = 'desktop' | 'browser' | 'keine';

/** How the company folder can be reached here. */
export function folderAccess(): FolderAccess {
  if (isDesktop()) return 'desktop';
  if (typeof window !== 'undefined' && typeof window.showDirectoryPicker === 'function') return 'browser';
  return 'keine';
}

/** Sends a local command; only call when isDesktop(). */
export async function invokeCommand<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const { sendCommand } = await import('./desktopBridge');
  return sendCommand<T>(command, args);
}

/** Opens an address with the system's program; only call when isDesktop(). */
export async function openWithSystem(url: string): Promise<void> {
  const { openUrl } = await import('./desktopBridge');
  return openUrl(url);
}
