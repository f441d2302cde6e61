// The command bridge of the desktop program. A rejection carries the command's German
// message as a plain string; it becomes an Error with exactly that text.

export async function sendCommand<T>(command: string, args: Record<string, unknown>): Promise<T> {
  const bridge = window.velkorBridge;
  if (!bridge) throw new Error('Diese Funktion gibt es nur im Desktop-Programm.');
  try {
    return (await bridge.invoke(command, args)) as T;
  } catch (e) {
    throw e instanceof Error ? e : new Error(String(e));
  }
}

export async function openUrl(url: string): Promise<void> {
  const bridge = window.velkorBridge;
  if (!bridge) throw new Error('Diese Funktion gibt es nur im Desktop-Programm.');
  await bridge.openUrl(url);
}
