// "Einstellungen": three levels of tabs. The tab opens from the view (e.g. "Darstellung"),
// from a palette entry, else from the last one used (`settings.tab`, default "firma").
import { Suspense } from 'react';
import { usePref } from '@/shared/prefs/usePref';
import { SettingsDraftProvider } from '../../company/settingsDraft';
import { useFrame } from '../frameContext';
import { useCompanies } from '../frameData';
import { may, useRights } from '../rights';
import { Placeholder } from '../Placeholder';
import { useViewComponents } from '../viewComponents';
import { isViewVisible, kSettingsTabOfView, kViewTable } from '../viewTable';
import { levelHeading, tabsFor, type TabLevel } from './settingsTabs';

export default function SettingsView() {
  const frame = useFrame();
  const { settingsTabs } = useViewComponents();
  const companies = useCompanies();
  const rights = useRights(frame.area.id);
  const [lastTab, setLastTab] = usePref<string>('settings.tab', 'firma', (v): v is string => typeof v === 'string');
  const companyId = typeof frame.area.unternehmen_id === 'string' ? frame.area.unternehmen_id : null;
  const companyName = companyId ? (companies.data?.find((c) => c.id === companyId)?.name ?? null) : null;
  const automations = kViewTable.find((v) => v.view === 'automations')!;
  const tabs = tabsFor({
    hasCompany: companyId !== null,
    automationsVisible: isViewVisible(automations, frame.area.modules as Record<string, unknown> | null, frame.desktop),
    linked: false,
  });
  const wanted = kSettingsTabOfView[frame.view] ?? (frame.intent && tabs.some((t) => t.key === frame.intent) ? frame.intent : lastTab);
  const tab = tabs.find((t) => t.key === wanted) ?? tabs.find((t) => t.key === 'bereich')!;
  const Content = settingsTabs[tab.key];
  const choose = (key: string) => {
    setLastTab(key);
    frame.go('settings', { intent: key });
  };
  const levels: TabLevel[] = ['global', 'unternehmen', 'bereich'];
  // Personal tabs are always one's own; the others need the settings right (the
  // server refuses every change without it anyway).
  const readOnly = tab.level !== 'global' && rights.isSuccess && !may(rights.data, 'settings', 'edit');
  const areaCount = companyId ? frame.areas.filter((a) => a.unternehmen_id === companyId).length : 1;

  return (
    <div className="space-y-5">
      <h1 className="text-2xl font-semibold tracking-tight">Einstellungen</h1>
      <div className="space-y-3" role="tablist" aria-label="Einstellungen">
        {levels.map((level) => {
          const own = tabs.filter((t) => t.level === level);
          if (!own.length) return null;
          return (
            <div key={level}>
              <p className="mb-1 text-xs font-medium uppercase tracking-wide text-fg-muted">{levelHeading(level, companyName, frame.area.name)}</p>
              <div className="flex flex-wrap gap-1">
                {own.map((t) => (
                  <button
                    key={t.key}
                    type="button"
                    role="tab"
                    aria-selected={t.key === tab.key}
                    onClick={() => choose(t.key)}
                    className={'rounded-vk px-3 py-1.5 text-sm ' + (t.key === tab.key ? 'bg-accent text-accent-fg' : 'text-fg hover:bg-subtle')}
                  >
                    {t.label}
                  </button>
                ))}
              </div>
            </div>
          );
        })}
      </div>
      {tab.key === 'daten' || tab.key === 'diagnose' ? (
        <p className="text-xs text-fg-muted">Wirkt nur auf den Bereich {frame.area.name}.</p>
      ) : null}
      {tab.level === 'unternehmen' && areaCount >= 2 ? (
        <p className="text-xs text-fg-muted">
          Gilt für alle Bereiche des Unternehmens: {frame.areas.filter((a) => a.unternehmen_id === companyId).map((a) => a.name).join(', ')}.
        </p>
      ) : null}
      {readOnly ? (
        <p role="status" className="rounded-vk border border-line bg-subtle p-3 text-sm">
          Nur zum Ansehen: Diese Einstellungen ändern darf, wer in diesem Bereich das Recht „Einstellungen“ hat.
        </p>
      ) : null}
      <SettingsDraftProvider area={frame.area} key={frame.area.id}>
        <div role="tabpanel" aria-label={tab.label}>
          {/* A disabled fieldset disables every input and button of the tab at once. */}
          <fieldset disabled={readOnly} className="min-w-0">
            <Suspense fallback={<p className="text-sm text-fg-muted">Wird geladen …</p>}>{Content ? <Content /> : <Placeholder />}</Suspense>
          </fieldset>
        </div>
      </SettingsDraftProvider>
    </div>
  );
}
