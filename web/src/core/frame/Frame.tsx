// The application frame: side menu (a drawer below 768 px), banners, the active view in
// the main column, the command palette and keyboard shortcuts. It tells the error
// reporter which area is active.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { ArrowLeft, Bell, Eye, Menu, X } from 'lucide-react';
import { Suspense, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useEscape } from '@/shared/feedback/escapeStack';
import { isDesktop } from '@/shared/desktop';
import { usePref } from '@/shared/prefs/usePref';
import { setActiveArea } from '../activeArea';
import type { AreaRow } from '../company/rows';
import { signOut } from '../auth/signOut';
import { clientForArea } from '../backend/clientRegistry';
import { CrashBoundary } from '../CrashBoundary';
import { CreateDialog, type CreateRequest } from '../company/CreateDialog';
import { changeAppearance, getAppearance, setAreaAccent } from './appearanceStore';
import { DataLevelBanner, NewVersionBanner } from './Banners';
import { CommandPalette } from './CommandPalette';
import { useCompanies, useWorkspacesLive } from './frameData';
import { FrameContext, type FrameApi } from './frameContext';
import { isTypingTarget, JumpKeys, zoomAfterKey } from './keyboard';
import { parseIntent } from './openThing';
import { Placeholder } from './Placeholder';
import { ShortcutOverview } from './ShortcutOverview';
import { SideMenu } from './SideMenu';
import { useNavigation } from './useNavigation';
import { useViewComponents } from './viewComponents';
import { isBuilt, isFullHeight, kBuiltFeatures, kSettingsTabOfView, kWidthClass, viewEntry, visibleViews } from './viewTable';
import { useNotificationParam } from './useNotificationParam';

const kNarrowQuery = '(max-width: 767px)';

function useNarrow(): boolean {
  const [narrow, setNarrow] = useState(() => typeof matchMedia === 'function' && matchMedia(kNarrowQuery).matches);
  useEffect(() => {
    if (typeof matchMedia !== 'function') return;
    const mq = matchMedia(kNarrowQuery);
    const on = () => setNarrow(mq.matches);
    mq.addEventListener('change', on);
    return () => mq.removeEventListener('change', on);
  }, []);
  return narrow;
}

/**
 * Shows "Systemlage" when the area's installation has measurements the caller may read
 * (cached 5 min). Not asked
 * while the view is not built: the table does not exist yet either.
 */
function useSystemLage(areaId: string): boolean {
  const q = useQuery({
    queryKey: ['system_lage', areaId],
    staleTime: 300_000,
    retry: false,
    enabled: isBuilt('system'),
    queryFn: async () => {
      // Rows, not only an error-free answer: a table the caller may not read answers none.
      const { error, count } = await clientForArea(areaId).from('system_lage').select('*', { count: 'exact', head: true });
      return !error && (count ?? 0) > 0;
    },
  });
  return q.data === true;
}

export function Frame({ userId, email, areas }: { userId: string; email: string; areas: AreaRow[] }) {
  const queryClient = useQueryClient();
  const { views } = useViewComponents();
  const desktop = isDesktop();
  const narrow = useNarrow();
  const companies = useCompanies();
  const vedizedazeOn = useCallback(
    (area: AreaRow) => {
      const c = companies.data?.find((x) => x.id === area.unternehmen_id);
      return c?.vedizedaze_aktiv === true || c?.vedizedaze_aktiv === 1;
    },
    [companies.data],
  );
  const nav = useNavigation(userId, areas, desktop, vedizedazeOn);
  const [menuHidden, setMenuHidden] = usePref<boolean>('nav.hidden', false, (v): v is boolean => typeof v === 'boolean');
  const [mailAnsicht] = usePref<unknown>('mail.ansicht', 'liste');
  const [tasksAnsicht] = usePref<unknown>('tasks.ansicht', 'board');
  const [drawer, setDrawer] = useState(false);
  const [palette, setPalette] = useState(false);
  const [overview, setOverview] = useState(false);
  const [creating, setCreating] = useState<CreateRequest | null>(null);
  const [ownBack, setOwnBack] = useState(false);
  const systemLage = useSystemLage(nav.area.id);
  useWorkspacesLive();
  useEscape(() => setDrawer(false), drawer && narrow);

  const modules = nav.area.modules as Record<string, unknown> | null;
  const visible = useMemo(() => visibleViews(modules, desktop), [modules, desktop]);

  useEffect(() => {
    const accent = typeof nav.area.accent_color === 'string' ? nav.area.accent_color : null;
    setAreaAccent(accent);
  }, [nav.area.accent_color]);

  // Reports name the area the person works in; leaving the frame (sign-out) ends that.
  useEffect(() => {
    setActiveArea(nav.area.id);
    return () => setActiveArea(null);
  }, [nav.area.id]);

  const go = nav.go;
  const run = useCallback(
    (target: string) => {
      setDrawer(false);
      if (target.startsWith('settings#')) return go('settings', { intent: target.slice('settings#'.length) });
      const intent = parseIntent(target);
      if (intent) return go(intent.view, { intent: intent.intent });
      go(target);
    },
    [go],
  );

  useNotificationParam(nav.openThing);

  // Keyboard: palette, jumps, zoom and the overview.
  const jumps = useRef(new JumpKeys());
  const visibleRef = useRef(visible);
  useEffect(() => {
    visibleRef.current = visible;
  }, [visible]);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const mod = e.ctrlKey || e.metaKey;
      if (mod && !e.altKey && e.key.toLowerCase() === 'k') {
        e.preventDefault();
        setPalette((p) => !p);
        return;
      }
      if (mod && !e.altKey) {
        const a = getAppearance();
        const zoom = zoomAfterKey(a.vars.zoom, e.key);
        if (zoom !== null) {
          e.preventDefault();
          changeAppearance({ ...a, vars: { ...a.vars, zoom } });
        }
        return;
      }
      if (e.altKey || isTypingTarget(e.target) || e.isComposing) return;
      if (e.key === '?') {
        e.preventDefault();
        setOverview((o) => !o);
        return;
      }
      const index = jumps.current.press(e.key);
      if (index !== null) {
        const target = visibleRef.current[index];
        if (target) go(target.view);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [go]);

  const api: FrameApi = {
    userId,
    email,
    areas,
    area: nav.area,
    view: nav.view,
    itemId: nav.itemId,
    intent: nav.intent,
    desktop,
    go: (v, o) => {
      setDrawer(false);
      go(v, o);
    },
    openThing: nav.openThing,
    rememberItem: nav.rememberItem,
    switchArea: nav.switchArea,
    openPalette: () => setPalette(true),
    setOwnBack,
  };

  const entry = viewEntry(nav.view);
  const settingsView = nav.view in kSettingsTabOfView;
  const Component = views[settingsView ? 'settings' : nav.view];
  const full = isFullHeight(nav.view, { mailAnsicht, tasksAnsicht, narrow });
  const width = kWidthClass[entry?.width ?? 'breit'];

  const menu = (
    <SideMenu
      areas={areas}
      area={nav.area}
      view={nav.view}
      desktop={desktop}
      email={email}
      systemLage={systemLage}
      vedizedaze={vedizedazeOn(nav.area)}
      onGo={api.go}
      onSwitchArea={(id) => {
        setDrawer(false);
        nav.switchArea(id);
      }}
      onPalette={() => setPalette(true)}
      onShortcuts={() => setOverview(true)}
      onHide={() => setMenuHidden(true)}
      onSignOut={() => void signOut(queryClient, userId)}
      onCreateCompany={() => setCreating({ kind: 'unternehmen' })}
      onCreateArea={(companyId) =>
        setCreating({ kind: 'bereich', companyId, companyName: companies.data?.find((c) => c.id === companyId)?.name ?? 'Unternehmen' })
      }
    />
  );

  return (
    <FrameContext.Provider value={api}>
      <div className="flex h-dvh bg-bg text-fg">
        {!narrow && !menuHidden ? <aside className="w-64 shrink-0 border-r border-line bg-surface">{menu}</aside> : null}
        {narrow && drawer ? (
          <div className="fixed inset-0 z-40 flex">
            <aside className="w-72 max-w-[85vw] border-r border-line bg-surface">{menu}</aside>
            <button type="button" aria-label="Menü schließen" className="flex-1 bg-black/40" onClick={() => setDrawer(false)}>
              <X size={18} aria-hidden className="ml-auto mr-3 mt-3 text-white" />
            </button>
          </div>
        ) : null}
        <div className="flex min-w-0 flex-1 flex-col">
          {narrow ? (
            <header className="flex items-center gap-2 border-b border-line bg-surface px-3 py-2">
              <button type="button" aria-label="Menü öffnen" onClick={() => setDrawer(true)} className="rounded-vk p-1.5 hover:bg-subtle">
                <Menu size={18} aria-hidden />
              </button>
              <span className="min-w-0 flex-1 truncate text-sm font-medium">{nav.area.name}</span>
              {kBuiltFeatures.glocke ? (
                <button type="button" aria-label="Benachrichtigungen" onClick={() => api.go('notifications')} className="rounded-vk p-1.5 hover:bg-subtle">
                  <Bell size={18} aria-hidden />
                </button>
              ) : null}
            </header>
          ) : null}
          {desktop ? <DataLevelBanner /> : <NewVersionBanner />}
          <main className={'min-h-0 flex-1 ' + (full ? 'overflow-hidden' : 'overflow-auto')}>
            <div className={(full ? 'flex h-full flex-col ' : '') + width + ' px-4 py-4 sm:px-6'}>
              {!narrow && menuHidden ? (
                <button type="button" onClick={() => setMenuHidden(false)} className="mb-3 inline-flex items-center gap-1 text-sm text-fg-muted hover:text-fg">
                  <Eye size={14} aria-hidden />
                  Menü einblenden
                </button>
              ) : null}
              {nav.view !== 'dashboard' && !ownBack ? (
                <button type="button" onClick={() => api.go('dashboard')} className="mb-3 inline-flex items-center gap-1 text-sm text-fg-muted hover:text-fg">
                  <ArrowLeft size={14} aria-hidden />
                  Übersicht
                </button>
              ) : null}
              <CrashBoundary name={nav.view} key={`${nav.area.id}:${nav.view}`}>
                <Suspense fallback={<p className="py-10 text-center text-sm text-fg-muted">Wird geladen …</p>}>
                  {Component ? <Component /> : <Placeholder />}
                </Suspense>
              </CrashBoundary>
            </div>
          </main>
        </div>
      </div>
      {palette ? (
        <CommandPalette
          areaId={nav.area.id}
          visible={visible}
          onClose={() => setPalette(false)}
          onRun={run}
          onOpenHit={(hit) => nav.openThing(hit.entity_type, hit.entity_id, hit.workspace_id ?? null)}
        />
      ) : null}
      {overview ? <ShortcutOverview onClose={() => setOverview(false)} /> : null}
      {creating ? (
        <CreateDialog
          request={creating}
          onClose={() => setCreating(null)}
          onCreated={(areaId) => {
            setCreating(null);
            if (areaId) nav.switchArea(areaId);
          }}
        />
      ) : null}
    </FrameContext.Provider>
  );
}
