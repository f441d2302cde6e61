// Settings tab → lazily loaded content. Tabs not listed show the placeholder until their
// part exists; which tabs an area shows decides `core/frame/settings/settingsTabs`.
import { lazy } from 'react';
import type { ViewComponent } from '@/core/frame/viewComponents';

export const kTabComponents: Readonly<Record<string, ViewComponent>> = {
  darstellung: lazy(() => import('@/core/frame/settings/AppearanceTab')),
  sicherheit: lazy(() => import('./SecurityTab')),
  benachrichtigungen: lazy(() => import('@/core/frame/settings/ProgramSection')),
  bereich: lazy(() => import('@/core/company/AreaTab')),
  unternehmen: lazy(() => import('@/core/company/CompanyTab')),
  firma: lazy(() => import('@/core/company/LegalTab')),
  mitglieder: lazy(() => import('@/core/company/MembersTab')),
  papierkorb: lazy(() => import('@/sales/trash/TrashTab')),
  dokumente: lazy(() => import('@/sales/documents/DocumentsSettingsTab')),
  belegkopf: lazy(() => import('@/sales/documents/AreaRangeTab')),
  steuern: lazy(() => import('@/books/expenses/AccountsTab')),
  ki: lazy(() => import('@/ai/settings/AiTab')),
  diagnose: lazy(() => import('@/core/diagnostics/ErrorBookTab')),
  daten: lazy(() => import('@/core/diagnostics/DataRetentionTab')),
};
