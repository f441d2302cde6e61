// Which layout row a kind uses: company-level rows, and this area's area-level rows
// when the area has its own letterhead; area-level rows of other areas never count.
import type { AreaRow } from '@/core/company/rows';
import { cleanDesign, type Design } from './designRules';

export type LayoutLevel = 'unternehmen' | 'bereich';

export interface LayoutRow {
  id: string;
  workspace_id: string | null;
  unternehmen_id: string;
  doc_type: string;
  design: Design;
  ebene: LayoutLevel;
  updated_at: string;
}

export const companyIdOf = (area: AreaRow) => (typeof area.unternehmen_id === 'string' && area.unternehmen_id ? area.unternehmen_id : null);

/** The level a layout is read and saved at: the area's with its own letterhead. */
export const activeLevel = (area: AreaRow): LayoutLevel => (area.beleg_ebene === 'bereich' ? 'bereich' : 'unternehmen');

/** The kind's layout at the level; rows of other areas do not count. */
export function layoutAt(rows: readonly LayoutRow[], areaId: string, level: LayoutLevel, kind: string): Design {
  const row = rows.find((r) => r.doc_type === kind && r.ebene === level && (level === 'unternehmen' || r.workspace_id === areaId));
  return cleanDesign(row?.design);
}

export const hasOwnLayout = (rows: readonly LayoutRow[], areaId: string, level: LayoutLevel, kind: string) => Object.keys(layoutAt(rows, areaId, level, kind)).length > 0;
