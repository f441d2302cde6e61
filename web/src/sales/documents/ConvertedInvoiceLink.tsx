// On a quote that became an invoice: "abgerechnet" and the way to that invoice.
import type { LinkedDocument } from './documentsApi';

export function ConvertedInvoiceLink({ invoice, onOpen }: { invoice: Pick<LinkedDocument, 'id' | 'number' | 'status'>; onOpen: (id: string) => void }) {
  return (
    <p className="text-sm">
      <span className="mr-2 rounded-full bg-subtle px-2 py-0.5 text-xs">abgerechnet</span>
      <button type="button" className="text-accent hover:underline" onClick={() => onOpen(invoice.id)}>
        {invoice.status === 'draft'
          ? 'Aus diesem Angebot ist bereits eine Rechnung entstanden (Entwurf) — hier öffnen.'
          : `Aus diesem Angebot ist bereits eine Rechnung entstanden — ${invoice.number ?? ''} — hier öffnen.`}
      </button>
    </p>
  );
}
