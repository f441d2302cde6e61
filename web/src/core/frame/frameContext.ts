// What a view knows of the frame: the active area, the item and intent it was opened
// with, and how to open other things.
import { createContext, useContext, useEffect } from 'react';
import type { AreaRow } from '../company/rows';

export interface FrameApi {
  userId: string;
  email: string;
  areas: AreaRow[];
  area: AreaRow;
  view: string;
  itemId: string | null;
  intent: string | null;
  desktop: boolean;
  /** Opens a view (optionally on an item or with an intent). */
  go: (view: string, options?: { itemId?: string | null; intent?: string | null }) => void;
  /** Opens a thing by type and id, switching the area first when given. */
  openThing: (entityType: string, entityId?: string | null, areaId?: string | null) => void;
  /** Remembers the item open in a remembering view (orders, invoices, mail, companies). */
  rememberItem: (view: string, itemId: string | null) => void;
  switchArea: (areaId: string) => void;
  openPalette: () => void;
  /** A view that shows a back control of its own says so (see useOwnBackControl). */
  setOwnBack: (on: boolean) => void;
}

export const FrameContext = createContext<FrameApi | null>(null);

export function useFrame(): FrameApi {
  const f = useContext(FrameContext);
  if (!f) throw new Error('useFrame braucht den Rahmen');
  return f;
}

/**
 * While `on`, the view shows its own back control (an opened item, a sub-page), and the
 * frame leaves out its link back to "Übersicht": one back control per page.
 */
export function useOwnBackControl(on = true): void {
  // Outside the frame (a component shown alone) there is no frame link to leave out.
  const setOwnBack = useContext(FrameContext)?.setOwnBack;
  useEffect(() => {
    if (!on || !setOwnBack) return;
    setOwnBack(true);
    return () => setOwnBack(false);
  }, [on, setOwnBack]);
}
