// The area switcher: areas grouped by company, creation where the person may.
import { Check, ChevronsUpDown, Plus } from 'lucide-react';
import { useState } from 'react';
import { useEscape } from '@/shared/feedback/escapeStack';
import type { AreaRow } from '../company/rows';
import { useCompanies, useRight } from './frameData';

export const kAreaKinds: Record<string, string> = {
  blank: 'Allgemein',
  ecommerce: 'E-Commerce',
  agency: 'Agentur / Dienstleistung',
  sales: 'Vertrieb',
};

export interface AreaGroup {
  key: string;
  companyId: string | null;
  name: string;
  areas: AreaRow[];
}

/** Areas grouped by company in first-seen order; areas without one form their own group. */
export function groupAreas(areas: AreaRow[], companyName: (id: string) => string | undefined): AreaGroup[] {
  const groups: AreaGroup[] = [];
  for (const area of areas) {
    const companyId = typeof area.unternehmen_id === 'string' ? area.unternehmen_id : null;
    const existing = companyId ? groups.find((g) => g.companyId === companyId) : undefined;
    if (existing) existing.areas.push(area);
    else
      groups.push({
        key: companyId ?? `ohne:${area.id}`,
        companyId,
        name: companyId ? (companyName(companyId) ?? 'Unternehmen') : 'Ohne Unternehmen',
        areas: [area],
      });
  }
  return groups;
}

function GroupCreate({ companyId, onCreateArea }: { companyId: string; onCreateArea?: (companyId: string) => void }) {
  const may = useRight('darf_bereich_anlegen', { p_unternehmen_id: companyId }, !!onCreateArea);
  if (!onCreateArea || may.data !== true) return null;
  return (
    <button
      type="button"
      onClick={() => onCreateArea(companyId)}
      className="inline-flex items-center gap-1 rounded-vk px-1.5 py-0.5 text-xs text-fg-muted hover:bg-subtle hover:text-fg"
    >
      <Plus size={12} aria-hidden />
      Bereich
    </button>
  );
}

export function AreaSwitcher({
  areas,
  active,
  onSwitch,
  onCreateArea,
  onCreateCompany,
}: {
  areas: AreaRow[];
  active: AreaRow;
  onSwitch: (id: string) => void;
  onCreateArea?: (companyId: string) => void;
  onCreateCompany?: () => void;
}) {
  const [open, setOpen] = useState(false);
  const companies = useCompanies();
  const mayCreateCompany = useRight('darf_unternehmen_anlegen', {}, open);
  useEscape(() => setOpen(false), open);
  const groups = groupAreas(areas, (id) => companies.data?.find((c) => c.id === id)?.name);

  return (
    <div className="relative">
      <button
        type="button"
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
        className="flex w-full items-center gap-2 rounded-vk border border-line bg-surface px-2.5 py-2 text-left text-sm hover:bg-subtle"
        data-testid="bereich-wechsler"
      >
        <span className="h-3 w-3 shrink-0 rounded-full bg-accent" aria-hidden />
        <span className="min-w-0 flex-1 truncate font-medium text-fg">{active.name}</span>
        <ChevronsUpDown size={14} aria-hidden className="text-fg-muted" />
      </button>
      {open ? (
        <div className="absolute left-0 right-0 top-full z-30 mt-1 max-h-[70vh] overflow-auto rounded-vk border border-line bg-surface p-1 shadow-lg">
          {groups.map((g) => (
            <div key={g.key} className="py-1">
              <div className="flex items-center justify-between px-2 py-1 text-xs font-medium uppercase tracking-wide text-fg-muted">
                <span className="truncate">{g.name}</span>
                {g.companyId ? <GroupCreate companyId={g.companyId} onCreateArea={onCreateArea ? (id) => (setOpen(false), onCreateArea(id)) : undefined} /> : null}
              </div>
              <ul role="listbox" aria-label={g.name}>
                {g.areas.map((a) => (
                  <li key={a.id}>
                    <button
                      type="button"
                      role="option"
                      aria-selected={a.id === active.id}
                      onClick={() => {
                        setOpen(false);
                        onSwitch(a.id);
                      }}
                      className="flex w-full items-center gap-2 rounded-vk px-2 py-1.5 text-left text-sm text-fg hover:bg-subtle"
                    >
                      <span className="min-w-0 flex-1 truncate">{a.name}</span>
                      <span className="text-xs text-fg-muted">{kAreaKinds[String(a.kind)] ?? ''}</span>
                      {a.id === active.id ? <Check size={14} aria-hidden className="text-accent" /> : null}
                    </button>
                  </li>
                ))}
              </ul>
            </div>
          ))}
          <div className="border-t border-line px-2 py-2">
            {mayCreateCompany.data === true && onCreateCompany ? (
              <button
                type="button"
                onClick={() => {
                  setOpen(false);
                  onCreateCompany();
                }}
                className="inline-flex items-center gap-1 text-sm text-accent hover:underline"
              >
                <Plus size={14} aria-hidden />
                Neues Unternehmen
              </button>
            ) : mayCreateCompany.isSuccess ? (
              <p className="text-xs text-fg-muted">Neue Unternehmen legt der Inhaber des Velkors an.</p>
            ) : null}
          </div>
        </div>
      ) : null}
    </div>
  );
}
