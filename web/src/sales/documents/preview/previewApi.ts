// The server's picture of a document: one PNG per page (1.5 px per pt), drawn by the
// same layout as the PDF. For the layout settings it draws a sample document of a kind.
import { keepPreviousData, useQuery } from '@tanstack/react-query';
import { useEffect, useMemo, useState } from 'react';
import type { AreaRow } from '@/core/company/rows';
import { clientForArea } from '@/core/backend/clientRegistry';
import { callServerFunction } from '@/shared/serverFunction';
import { cleanDesign, type Design } from '../layouts/designRules';

export interface PreviewResult {
  /** Base64 PNG per page. */
  seiten: string[];
  breite_pt: number;
  hoehe_pt: number;
  entwurf: boolean;
  /** The design in force, with the document's own values. */
  design: Design;
  /** The design in force without the document's own values. */
  basis: Design;
  vorlage: 'modern' | 'minimal' | 'klassik' | 'kraeftig';
  akzent: string;
}

export type PreviewRequest =
  | { document_id: string; design?: Design; skala?: number }
  | { workspace_id: string; doc_type: string; design?: Design; muster: true };

export async function loadPreview(area: AreaRow, body: PreviewRequest): Promise<PreviewResult> {
  const r = await callServerFunction<PreviewResult>(clientForArea(area.id), 'beleg-vorschau', body, 'Die Vorschau ließ sich nicht erzeugen.');
  return { ...r, seiten: Array.isArray(r?.seiten) ? r.seiten : [], design: cleanDesign(r?.design), basis: cleanDesign(r?.basis) };
}

/**
 * The preview of the request; while a changed design is drawn the last pictures stay.
 * Under the documents' key, so a change of the document draws it again.
 */
export function usePreview(area: AreaRow, body: PreviewRequest, enabled = true) {
  return useQuery({
    queryKey: ['documents', 'vorschau', area.id, body],
    enabled,
    placeholderData: keepPreviousData,
    queryFn: () => loadPreview(area, body),
  });
}

/** The value once it has rested for `ms` (controls re-draw the preview only when they pause); compared as JSON. */
export function useSettled<T>(value: T, ms = 300): T {
  const text = JSON.stringify(value) ?? '';
  const [settled, setSettled] = useState(text);
  useEffect(() => {
    const t = setTimeout(() => setSettled(text), ms);
    return () => clearTimeout(t);
  }, [text, ms]);
  return useMemo(() => (settled === '' ? undefined : JSON.parse(settled)) as T, [settled]);
}

export const pageSource = (png: string) => (png.startsWith('data:') ? png : `data:image/png;base64,${png}`);
