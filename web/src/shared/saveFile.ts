// Every produced file (PDF, export, CSV) leaves through saveFile. The desktop program
// stores it in the download folder (`datei_ablegen`) and answers the path; a browser
// downloads it through a temporary object link that is released after 60 s.
import { invokeCommand, isDesktop } from './desktop';
import { reportFailure } from './reportPort';

const kChunk = 0x8000; // bytes per String.fromCharCode call, well under argument limits

/**
 * Standard Base64 of all bytes. The binary text is built in chunks and encoded once:
 * encoding chunk by chunk would put "=" padding inside the text whenever a chunk is
 * not a multiple of three bytes (32 768 is not).
 */
export function base64OfBytes(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += kChunk) {
    binary += String.fromCharCode.apply(null, Array.from(bytes.subarray(i, i + kChunk)));
  }
  return btoa(binary);
}

async function bytesOf(content: Blob | Uint8Array | string): Promise<Uint8Array> {
  if (content instanceof Uint8Array) return content;
  if (typeof content === 'string') return new TextEncoder().encode(content);
  return new Uint8Array(await content.arrayBuffer());
}

export interface SaveFileDeps {
  desktop: () => boolean;
  invoke: <T>(command: string, args: Record<string, unknown>) => Promise<T>;
  setTimer: (fn: () => void, ms: number) => unknown;
}

const kDeps: SaveFileDeps = {
  desktop: isDesktop,
  invoke: invokeCommand,
  setTimer: (fn, ms) => setTimeout(fn, ms),
};

/**
 * Saves a produced file. Desktop: answers the saved path. Browser: starts the download
 * and answers null. Failures are reported to the error book (place `download`) and
 * thrown on with their message unchanged.
 */
export async function saveFile(
  content: Blob | Uint8Array | string,
  name: string,
  type = 'application/octet-stream',
  deps: SaveFileDeps = kDeps,
): Promise<string | null> {
  const inDesktop = deps.desktop();
  let size = typeof content === 'string' ? content.length : content instanceof Blob ? content.size : content.length;
  try {
    if (inDesktop) {
      const bytes = await bytesOf(content);
      size = bytes.length;
      return await deps.invoke<string>('datei_ablegen', { name, inhaltBase64: base64OfBytes(bytes) });
    }
    const blob = content instanceof Blob ? content : new Blob([(await bytesOf(content)) as Uint8Array<ArrayBuffer>], { type });
    const url = URL.createObjectURL(blob);
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    a.rel = 'noopener';
    a.style.display = 'none';
    document.body.appendChild(a);
    a.click();
    a.remove();
    deps.setTimer(() => URL.revokeObjectURL(url), 60_000);
    return null;
  } catch (e) {
    reportFailure(e, 'download', { dateiname: name, bytes: size, imProgramm: inDesktop });
    throw e;
  }
}
