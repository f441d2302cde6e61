// Every open dialog, editor or preview registers a close handler here; Escape runs
// only the most recent one. One keydown listener serves the whole page.
import { useEffect, useRef } from 'react';

type Handler = () => void;

const stack: { id: number; handler: Handler }[] = [];
let nextId = 1;
let installed = false;

function onKeyDown(event: KeyboardEvent) {
  if (event.key !== 'Escape' || event.isComposing) return;
  const top = stack[stack.length - 1];
  if (!top) return;
  event.preventDefault();
  event.stopPropagation();
  top.handler();
}

function install() {
  if (installed || typeof window === 'undefined') return;
  // Capture phase: the stack decides before any widget's own Escape handling.
  window.addEventListener('keydown', onKeyDown, true);
  installed = true;
}

/** Registers a close handler on top of the stack; answers the function that removes it. */
export function pushEscape(handler: Handler): () => void {
  install();
  const id = nextId++;
  stack.push({ id, handler });
  return () => {
    const i = stack.findIndex((e) => e.id === id);
    if (i >= 0) stack.splice(i, 1);
  };
}

export function escapeDepth(): number {
  return stack.length;
}

/** While `active`, Escape runs `handler` when it is the most recent entry. */
export function useEscape(handler: Handler, active = true): void {
  const ref = useRef(handler);
  useEffect(() => {
    ref.current = handler;
  });
  useEffect(() => {
    if (!active) return;
    return pushEscape(() => ref.current());
  }, [active]);
}
