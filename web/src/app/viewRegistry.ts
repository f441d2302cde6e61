// The one place where views plug in: view key → lazily loaded component. A view that
// is not here yet shows the placeholder inside the frame.
import { lazy } from 'react';
import type { ViewComponent } from '@/core/frame/viewComponents';

export const kViewComponents: Readonly<Record<string, ViewComponent>> = {
  dashboard: lazy(() => import('@/work/dashboard/DashboardView')),
  settings: lazy(() => import('@/core/frame/settings/SettingsView')),
  vedizedaze: lazy(() => import('@/folder/VedizedazeView')),
  system: lazy(() => import('@/core/diagnostics/SystemView')),
  invoices: lazy(() => import('@/sales/documents/InvoicesView')),
  expenses: lazy(() => import('@/books/expenses/ExpensesView')),
  dunning: lazy(() => import('@/sales/dunning/DunningView')),
  reports: lazy(() => import('@/books/tax/ReportsView')),
  gewinn: lazy(() => import('@/books/tax/GewinnView')),
  ...((book) => ({ adressbuch: book, contacts: book, companies: book }))(lazy(() => import('@/sales/addressbook/AddressBookView'))),
};
