// The side menu: area switcher, bell, shortcuts and hiding, the palette button, the
// groups "Arbeit" and "Finanzen", and the person's corner at the bottom.
import { Bell, EyeOff, FolderTree, Keyboard, LogOut, Search, Settings, Activity } from 'lucide-react';
import { kVersion } from '@/shared/version';
import type { AreaRow } from '../company/rows';
import { AreaSwitcher } from './AreaSwitcher';
import { kBuiltFeatures, kSettingsTabOfView, visibleViews, type ViewEntry } from './viewTable';

export interface SideMenuProps {
  areas: AreaRow[];
  area: AreaRow;
  view: string;
  desktop: boolean;
  email: string;
  systemLage: boolean;
  vedizedaze: boolean;
  onGo: (view: string) => void;
  onSwitchArea: (id: string) => void;
  onPalette: () => void;
  onShortcuts: () => void;
  onHide: () => void;
  onSignOut: () => void;
  onCreateArea?: (companyId: string) => void;
  onCreateCompany?: () => void;
}

function Entry({ entry, active, onGo }: { entry: Pick<ViewEntry, 'view' | 'label'>; active: boolean; onGo: (v: string) => void }) {
  return (
    <li>
      <button
        type="button"
        aria-current={active ? 'page' : undefined}
        onClick={() => onGo(entry.view)}
        className={
          'w-full rounded-vk px-2.5 py-1.5 text-left text-sm ' +
          (active ? 'bg-accent text-accent-fg' : 'text-fg hover:bg-subtle')
        }
      >
        {entry.label}
      </button>
    </li>
  );
}

export function SideMenu(p: SideMenuProps) {
  const views = visibleViews(p.area.modules as Record<string, unknown> | null, p.desktop);
  const settingsActive = p.view === 'settings' || p.view in kSettingsTabOfView;
  const group = (g: 'arbeit' | 'finanzen', title: string) => {
    const items = views.filter((v) => v.group === g);
    if (!items.length) return null;
    return (
      <nav aria-label={title} className="space-y-1">
        <h2 className="px-2.5 text-xs font-medium uppercase tracking-wide text-fg-muted">{title}</h2>
        <ul className="space-y-0.5">
          {items.map((v) => (
            <Entry key={v.view} entry={v} active={p.view === v.view} onGo={p.onGo} />
          ))}
        </ul>
      </nav>
    );
  };
  const icon = 'rounded-vk p-1.5 text-fg-muted hover:bg-subtle hover:text-fg';
  return (
    <div className="flex h-full flex-col gap-4 p-3">
      <AreaSwitcher
        areas={p.areas}
        active={p.area}
        onSwitch={p.onSwitchArea}
        onCreateArea={p.onCreateArea}
        onCreateCompany={p.onCreateCompany}
      />
      <div className="flex items-center gap-1">
        {kBuiltFeatures.glocke ? (
          <button type="button" className={icon} title="Benachrichtigungen" aria-label="Benachrichtigungen" onClick={() => p.onGo('notifications')}>
            <Bell size={16} aria-hidden />
          </button>
        ) : null}
        <button type="button" className={icon} title="Tastenkombinationen" aria-label="Tastenkombinationen" onClick={p.onShortcuts}>
          <Keyboard size={16} aria-hidden />
        </button>
        <button type="button" className={icon} title="Menü ausblenden" aria-label="Menü ausblenden" onClick={p.onHide}>
          <EyeOff size={16} aria-hidden />
        </button>
      </div>
      <button
        type="button"
        onClick={p.onPalette}
        className="flex items-center gap-2 rounded-vk border border-line bg-surface px-2.5 py-1.5 text-sm text-fg-muted hover:bg-subtle"
      >
        <Search size={14} aria-hidden />
        <span className="flex-1 text-left">Suchen oder Befehl…</span>
        <kbd className="rounded border border-line px-1 text-xs">⌘K</kbd>
      </button>
      <div className="min-h-0 flex-1 space-y-4 overflow-auto">
        {group('arbeit', 'Arbeit')}
        {group('finanzen', 'Finanzen')}
      </div>
      <div className="space-y-1 border-t border-line pt-3">
        <ul className="space-y-0.5">
          {p.systemLage ? (
            <li>
              <button type="button" onClick={() => p.onGo('system')} className="flex w-full items-center gap-2 rounded-vk px-2.5 py-1.5 text-left text-sm text-fg hover:bg-subtle">
                <Activity size={14} aria-hidden />
                Systemlage
              </button>
            </li>
          ) : null}
          {p.vedizedaze ? (
            <li>
              <button type="button" onClick={() => p.onGo('vedizedaze')} className="flex w-full items-center gap-2 rounded-vk px-2.5 py-1.5 text-left text-sm text-fg hover:bg-subtle">
                <FolderTree size={14} aria-hidden />
                Vedizedaze
              </button>
            </li>
          ) : null}
          <li>
            <button
              type="button"
              aria-current={settingsActive ? 'page' : undefined}
              onClick={() => p.onGo('settings')}
              className={'flex w-full items-center gap-2 rounded-vk px-2.5 py-1.5 text-left text-sm ' + (settingsActive ? 'bg-accent text-accent-fg' : 'text-fg hover:bg-subtle')}
            >
              <Settings size={14} aria-hidden />
              Einstellungen
            </button>
          </li>
        </ul>
        <p className="truncate px-2.5 pt-2 text-xs text-fg-muted" data-testid="angemeldet-als">
          {p.email}
        </p>
        <button type="button" onClick={p.onSignOut} className="flex w-full items-center gap-2 rounded-vk px-2.5 py-1.5 text-left text-sm text-fg hover:bg-subtle">
          <LogOut size={14} aria-hidden />
          Abmelden
        </button>
        <p className="px-2.5 text-xs text-fg-muted" data-testid="version">
          Fassung {kVersion}
        </p>
      </div>
    </div>
  );
}
