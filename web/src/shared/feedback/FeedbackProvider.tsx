// Toasts and the three dialogs for the whole page. Toasts stack at the top right and
// close after 4 s (8 s when they carry an action). Dialogs come one at a time: a
// request made while one is open waits until it is answered.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { FeedbackContext } from './feedbackContext';
import { FeedbackDialog, type DialogRequest } from './FeedbackDialog';
import { kToastMs, kToastWithActionMs, type Feedback, type ToastAction, type ToastKind } from './feedbackTypes';
import { Toasts, type ToastItem } from './Toasts';

let nextToastId = 1;

export function FeedbackProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<ToastItem[]>([]);
  const [queue, setQueue] = useState<DialogRequest[]>([]);
  const timers = useRef(new Map<number, ReturnType<typeof setTimeout>>());

  const closeToast = useCallback((id: number) => {
    const t = timers.current.get(id);
    if (t !== undefined) clearTimeout(t);
    timers.current.delete(id);
    setToasts((list) => list.filter((x) => x.id !== id));
  }, []);

  useEffect(() => {
    const all = timers.current;
    return () => all.forEach((t) => clearTimeout(t));
  }, []);

  const feedback = useMemo<Feedback>(() => {
    const enqueue = (r: DialogRequest) => setQueue((q) => [...q, r]);
    return {
      toast(text: string, kind: ToastKind = 'default', action?: ToastAction) {
        const id = nextToastId++;
        // Newest on top.
        setToasts((list) => [{ id, text, kind, ...(action ? { action } : {}) }, ...list]);
        timers.current.set(id, setTimeout(() => closeToast(id), action ? kToastWithActionMs : kToastMs));
      },
      confirm: (options) => new Promise<boolean>((resolve) => enqueue({ kind: 'confirm', options, resolve })),
      alert: (options) => new Promise<void>((resolve) => enqueue({ kind: 'alert', options, resolve })),
      prompt: (options) => new Promise<string | null>((resolve) => enqueue({ kind: 'prompt', options, resolve })),
    };
  }, [closeToast]);

  const current = queue[0];
  const done = useCallback(() => setQueue((q) => q.slice(1)), []);

  return (
    <FeedbackContext.Provider value={feedback}>
      {children}
      <Toasts items={toasts} onClose={closeToast} />
      {current ? <FeedbackDialog key={queueKey(current)} request={current} onDone={done} /> : null}
    </FeedbackContext.Provider>
  );
}

// A fresh dialog component per request, so field values never carry over.
const keys = new WeakMap<DialogRequest, number>();
let nextKey = 1;
function queueKey(r: DialogRequest): number {
  let k = keys.get(r);
  if (k === undefined) {
    k = nextKey++;
    keys.set(r, k);
  }
  return k;
}
