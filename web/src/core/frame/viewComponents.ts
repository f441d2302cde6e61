// The components behind the view keys and settings tabs. The app shell fills this at
// start, so the frame renders subsystem views without importing them; a key without a
// component (or no provider at all, as in tests) shows the placeholder.
import { createContext, useContext, type ComponentType, type LazyExoticComponent } from 'react';

export type ViewComponent = LazyExoticComponent<ComponentType>;

/** The AI set-up of a new company or area, offered beside the manual form. */
export interface AreaSetupProps {
  request: { kind: 'unternehmen' } | { kind: 'bereich'; companyId: string; companyName: string };
  onClose: () => void;
  onCreated: (areaId: string) => void;
  /** Back to the manual form. */
  onManual: () => void;
}

export interface ViewComponents {
  /** View key → component; the settings view is one of them. */
  views: Readonly<Record<string, ViewComponent>>;
  /** Settings tab key → component. */
  settingsTabs: Readonly<Record<string, ViewComponent>>;
  /** Lies above the frame while signed in (the vault's set-up and lock screen). */
  overlay?: ViewComponent;
  /** Tiles of the start view until the dashboard has its own (the Kleinunternehmer limit). */
  startTiles?: readonly ViewComponent[];
  /** The AI set-up dialog, when its subsystem is built. */
  areaSetup?: LazyExoticComponent<ComponentType<AreaSetupProps>>;
}

export const ViewComponentsContext = createContext<ViewComponents>({ views: {}, settingsTabs: {} });

export function useViewComponents(): ViewComponents {
  return useContext(ViewComponentsContext);
}
