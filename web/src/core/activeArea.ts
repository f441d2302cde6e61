// The area the person works in; null before one is chosen. The frame sets it.
let active: string | null = null;
const listeners = new Set<() => void>();

export function activeAreaId(): string | null {
  return active;
}

export function setActiveArea(id: string | null): void {
  active = id;
  listeners.forEach((l) => l());
}

export function onActiveAreaChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
