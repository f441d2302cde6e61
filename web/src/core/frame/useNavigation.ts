// The frame's place: view, active area, opened item and intent, kept in the navigation
// memory. A view the active area does not show falls back to "Übersicht".
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { AreaRow } from '../company/rows';
import { kRememberingViews, pickActiveArea, readNavMemory, writeNavMemory, type NavMemory, type RememberingView } from './navMemory';
import { resolveOpen } from './openThing';
import { canShowView, type Modules } from './viewTable';

export interface Place {
  view: string;
  itemId: string | null;
  intent: string | null;
}

const isRemembering = (view: string): view is RememberingView => (kRememberingViews as readonly string[]).includes(view);

export function useNavigation(userId: string, areas: AreaRow[], desktop: boolean, vedizedazeOn: (area: AreaRow) => boolean) {
  const [memory, setMemory] = useState<NavMemory>(() => readNavMemory(userId));
  const firstId = pickActiveArea(memory.activeId, areas.map((a) => a.id)) ?? areas[0]!.id;
  // On entering an area for the first time in this page life, the remembered item of
  // the current view opens again.
  const entered = useRef(new Set<string>([firstId]));
  const [place, setPlace] = useState<Place>(() => ({
    view: memory.view,
    itemId: isRemembering(memory.view) ? (memory.open[firstId]?.[memory.view] ?? null) : null,
    intent: null,
  }));
  const activeId = pickActiveArea(memory.activeId, areas.map((a) => a.id)) ?? areas[0]!.id;
  const area = areas.find((a) => a.id === activeId) ?? areas[0]!;

  const visible = canShowView(place.view, area.modules as Modules, desktop, vedizedazeOn(area)) || place.view === 'settings';
  const view = visible ? place.view : 'dashboard';

  useEffect(() => {
    writeNavMemory(userId, { ...memory, view, activeId: area.id });
  }, [userId, memory, view, area.id]);

  const go = useCallback((next: string, options?: { itemId?: string | null; intent?: string | null }) => {
    setPlace({ view: next, itemId: options?.itemId ?? null, intent: options?.intent ?? null });
  }, []);

  const switchArea = useCallback(
    (id: string) => {
      setMemory((m) => ({ ...m, activeId: id }));
      const first = !entered.current.has(id);
      entered.current.add(id);
      setPlace((p) => {
        const remembered = first && isRemembering(p.view) ? (memory.open[id]?.[p.view] ?? null) : null;
        return { ...p, itemId: remembered, intent: null };
      });
    },
    [memory.open],
  );

  const rememberItem = useCallback(
    (v: string, itemId: string | null) => {
      if (!isRemembering(v)) return;
      setMemory((m) => {
        const items = { ...(m.open[area.id] ?? {}) };
        if (itemId) items[v] = itemId;
        else delete items[v];
        return { ...m, open: { ...m.open, [area.id]: items } };
      });
    },
    [area.id],
  );

  const openThing = useCallback(
    (entityType: string, entityId?: string | null, areaId?: string | null) => {
      if (areaId && areaId !== area.id && areas.some((a) => a.id === areaId)) switchArea(areaId);
      const target = resolveOpen(entityType, entityId);
      setPlace({ view: target.view, itemId: target.itemId ?? target.mailMessageId ?? null, intent: null });
    },
    [area.id, areas, switchArea],
  );

  return useMemo(
    () => ({ area, view, itemId: place.itemId, intent: place.intent, go, switchArea, rememberItem, openThing }),
    [area, view, place.itemId, place.intent, go, switchArea, rememberItem, openThing],
  );
}
