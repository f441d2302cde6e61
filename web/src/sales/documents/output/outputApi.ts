// The server's renderings of a document (PDF, e-invoice XML) and the archive of a
// produced file as a file of the document in the document store.
import type { AreaRow } from '@/core/company/rows';
import { clientForArea } from '@/core/backend/clientRegistry';
import { dataOrThrow } from '@/shared/backendError';
import { callServerFunction } from '@/shared/serverFunction';
import { storeOwnedFile } from '../../storeOwnedFile';
import type { Design } from '../layouts/designRules';
import type { OutputFormat } from './outputRules';

/** The PDF as a Blob or the XML as text; `design` (the panel's unsaved design) counts only for drafts. */
export async function renderDocument(area: AreaRow, documentId: string, format: OutputFormat, design?: Design): Promise<Blob | string> {
  const c = clientForArea(area.id);
  if (format === 'xml') {
    const text = await callServerFunction<unknown>(c, 'beleg-xml', { document_id: documentId }, 'Das XML ließ sich nicht erzeugen.');
    if (typeof text !== 'string') throw new Error('Der Server hat kein XML geliefert.');
    return text;
  }
  const body: Record<string, unknown> = { document_id: documentId };
  if (design) body.design = design;
  const pdf = await callServerFunction<unknown>(c, 'beleg-pdf', body, 'Das PDF ließ sich nicht erzeugen.');
  if (!(pdf instanceof Blob)) throw new Error('Der Server hat kein PDF geliefert.');
  return pdf.type ? pdf : new Blob([pdf], { type: 'application/pdf' });
}

/**
 * Keeps the file with the document (owner `document`). A file of the same name that is
 * already there is not stored twice: a finalised document's file never changes.
 */
export async function archiveDocumentFile(area: AreaRow, documentId: string, file: Blob, name: string): Promise<void> {
  const c = clientForArea(area.id);
  const existing = dataOrThrow(
    await c.from('files').select('id').eq('workspace_id', area.id).eq('entity_type', 'document').eq('entity_id', documentId).eq('name', name).is('deleted_at', null).limit(1),
  ) as { id: string }[];
  if (existing.length) return;
  await storeOwnedFile(area, { entity_type: 'document', entity_id: documentId }, file, name);
}
