import { describe, expect, it } from 'vitest';
import { kSettingsTabs } from '@/core/frame/settings/settingsTabs';
import { kOtherViews, kSettingsTabOfView, kViewTable } from '@/core/frame/viewTable';
import { kTabComponents } from './settingsTabRegistry';
import { kViewComponents } from './viewRegistry';

// A view that is offered must open something, and a component without a built line in
// the table would be unreachable: the table and the registries agree.
describe('the view table and the registries', () => {
  it('every built view has a component (settings views through their tab), and only those', () => {
    for (const e of [...kViewTable, ...kOtherViews]) {
      const tab = kSettingsTabOfView[e.view];
      const has = tab ? tab in kTabComponents : e.view in kViewComponents;
      expect({ view: e.view, has }).toEqual({ view: e.view, has: e.gebaut });
    }
  });

  it('every built settings tab has its content, and only those', () => {
    for (const t of kSettingsTabs) expect({ tab: t.key, has: t.key in kTabComponents }).toEqual({ tab: t.key, has: t.gebaut });
  });
});
