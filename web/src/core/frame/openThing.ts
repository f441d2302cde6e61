// Requests to open a thing (search hits, notifications, the dashboard, the assistant)
// become a view and, where the view can show one item, that item.

export interface OpenTarget {
  view: string;
  itemId?: string;
  /** Mail messages are shown in their thread, found once the message is read. */
  mailMessageId?: string;
}

const kWithId: Record<string, string> = {
  mail_thread: 'mail',
  document: 'invoices',
  contact: 'contacts',
  company: 'companies',
  order: 'orders',
  shop_order: 'shop',
  expense: 'expenses',
  calendar_event: 'calendar',
  messenger_chat: 'messenger',
  product: 'lager',
  task: 'tasks',
  project: 'tasks',
};

const kWithoutId: Record<string, string> = {
  contact: 'contacts',
  company: 'companies',
  deal: 'pipeline',
  task: 'tasks',
  project: 'tasks',
  file: 'files',
  order: 'orders',
  invoice: 'invoices',
  document: 'invoices',
  expense: 'expenses',
  shop_order: 'shop',
  mail_thread: 'mail',
  calendar_event: 'calendar',
  messenger_chat: 'messenger',
};

export function resolveOpen(entityType: string, entityId?: string | null): OpenTarget {
  const type = entityType === 'invoice' ? 'document' : entityType === 'mail' ? 'mail_thread' : entityType;
  if (entityId) {
    if (type === 'mail_message') return { view: 'mail', mailMessageId: entityId };
    if (type === 'messenger_channel') return { view: 'messenger' };
    const view = kWithId[type];
    if (view) return { view, itemId: entityId };
  }
  return { view: kWithoutId[type] ?? kWithoutId[entityType] ?? 'dashboard' };
}

/** "mail:compose" → view "mail" with intent "compose"; anything else is no command. */
export function parseIntent(command: string): { view: string; intent: string } | null {
  const m = /^([a-z_]+):([a-z_-]+)$/.exec(command);
  return m ? { view: m[1]!, intent: m[2]! } : null;
}
