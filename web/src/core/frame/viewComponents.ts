// The components behind the view keys and settings tabs. The app shell fills this at
// start, so the frame renders subsystem views without importing them; a key without a
// component (or no provider at all, as in tests) shows the placeholder.
import { createContext, useContext, type ComponentType, type LazyExoticComponent } from 'react';

export type ViewComponent = LazyExoticComponent<ComponentType>;

export interface ViewComponents {
  /** View key → component; the settings view is one of them. */
  views: Readonly<Record<string, ViewComponent>>;
  /** Settings tab key → component. */
  settingsTabs: Readonly<Record<string, ViewComponent>>;
  /** Lies above the frame while signed in (the vault's set-up and lock screen). */
  overlay?: ViewComponent;
}

export const ViewComponentsContext = createContext<ViewComponents>({ views: {}, settingsTabs: {} });

export function useViewComponents(): ViewComponents {
  return useContext(ViewComponentsContext);
}
