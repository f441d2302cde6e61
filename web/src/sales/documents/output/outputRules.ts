// Which files a document offers and what they are called. Invoices, credit notes and
// cancellations are tax documents: finalised, their PDF carries the e-invoice and the
// bare XML can be exported. Everything else prints as a plain PDF.

export type OutputFormat = 'pdf' | 'xml';

export const kTaxKinds: readonly string[] = ['invoice', 'credit_note', 'cancellation'];

export const kNoEInvoice =
  'Für diese Belegart gibt es keine E-Rechnung — nur Rechnungen, Gutschriften und Stornos sind Steuerdokumente. Das PDF steht daneben zum Herunterladen.';

export const kXmlHint = 'Reines XML nach EN 16931 — für Behörden (XRechnung) und Buchhaltungssoftware';

export const isTaxKind = (docType: string) => kTaxKinds.includes(docType);

export interface OutputOffer {
  pdfLabel: string;
  xml: boolean;
}

/** A draft prints without the e-invoice, so only a finalised tax document says "ZUGFeRD". */
export function outputOffer(docType: string, status: string): OutputOffer {
  const finalTax = isTaxKind(docType) && status !== 'draft';
  return { pdfLabel: finalTax ? 'PDF (ZUGFeRD)' : 'PDF', xml: finalTax };
}

/** "⟨Nummer⟩.pdf"; a draft has no number yet: "Entwurf.pdf". Path separators would cut the name. */
export function outputFileName(format: OutputFormat, number: string | null | undefined): string {
  const base = (number ?? '').trim().replace(/[\\/:*?"<>|]+/g, '-');
  return `${base || 'Entwurf'}.${format}`;
}

export const kMimeTypes: Record<OutputFormat, string> = { pdf: 'application/pdf', xml: 'application/xml' };
