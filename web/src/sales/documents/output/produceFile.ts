// Producing a document's file: render it on the server, hand it to the save routine,
// and archive a finalised document's file with the document. Rendering and saving
// failures go to the error book and on to the caller; a failed archive is only logged,
// the person already has the file.
import { isTaxKind, kMimeTypes, kNoEInvoice, outputFileName, type OutputFormat } from './outputRules';

export interface OutputDocument {
  id: string;
  doc_type: string;
  status: string;
  number: string | null;
}

export interface ProduceDeps {
  /** The server's bytes (PDF) or text (XML). */
  render: (format: OutputFormat) => Promise<Blob | string>;
  /** The one save routine: the stored path in the desktop program, null in a browser. */
  save: (content: Blob | string, name: string, type: string) => Promise<string | null>;
  /** Stores the file as a file of the document. */
  archive: (file: Blob, name: string) => Promise<void>;
  report: (error: unknown, place: string, context: Record<string, unknown>) => void;
  log: (message: string, error: unknown) => void;
  desktop: boolean;
}

export interface Produced {
  name: string;
  /** Where the desktop program stored it; null after a browser download. */
  path: string | null;
}

export async function produceFile(doc: OutputDocument, format: OutputFormat, deps: ProduceDeps): Promise<Produced> {
  const name = outputFileName(format, doc.number);
  const type = kMimeTypes[format];
  let content: Blob | string;
  let path: string | null;
  try {
    if (format === 'xml' && !isTaxKind(doc.doc_type)) throw new Error(kNoEInvoice);
    content = await deps.render(format);
    path = await deps.save(content, name, type);
  } catch (e) {
    deps.report(e, `beleg/${format}`, { art: doc.doc_type, status: doc.status, imProgramm: deps.desktop });
    throw e;
  }
  if (doc.status !== 'draft') {
    const file = typeof content === 'string' ? new Blob([content], { type }) : content;
    await deps.archive(file, name).catch((e: unknown) => deps.log(`${name} nicht am Beleg abgelegt`, e));
  }
  return { name, path };
}
