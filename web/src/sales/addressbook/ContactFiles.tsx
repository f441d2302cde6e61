// "Bereitgestellte Dateien": what a customer handed over, stored in the document store
// and reachable only through links that expire. Images and PDF open in a new tab;
// everything else is downloaded, never shown by the browser.
import { Download, FileText, Trash2, Upload } from 'lucide-react';
import { useRef, useState } from 'react';
import type { AreaRow } from '@/core/company/rows';
import { formatFileSize } from '@/shared/documentStore';
import { openExternal } from '@/shared/externalLinks';
import { useErrorToast, useFeedback } from '@/shared/feedback/feedbackContext';
import { QueryState } from '@/shared/QueryState';
import { Button } from '@/shared/ui/Button';
import { addContactFile, fileLink, removeContactFile, useContactFiles, type StoredFile } from './addressBookApi';
import { isPreviewable } from './addressRules';

export function ContactFiles({ area, contactId }: { area: AreaRow; contactId: string }) {
  const files = useContactFiles(area, contactId);
  const { toast, confirm } = useFeedback();
  const showError = useErrorToast();
  const input = useRef<HTMLInputElement>(null);
  const [busy, setBusy] = useState(false);

  const add = async (list: FileList | null) => {
    if (!list?.length) return;
    setBusy(true);
    try {
      for (const file of Array.from(list)) {
        try {
          await addContactFile(area, contactId, file);
          toast('Datei hinzugefügt.', 'success');
        } catch (e) {
          showError(e);
        }
      }
    } finally {
      setBusy(false);
      if (input.current) input.current.value = '';
      void files.refetch();
    }
  };
  const open = async (file: StoredFile, download: boolean) => {
    try {
      openExternal(await fileLink(file, download || !isPreviewable(file.mime_type)));
    } catch (e) {
      showError(e);
    }
  };
  const remove = async (file: StoredFile) => {
    const ok = await confirm({ title: `„${file.name}“ entfernen?`, message: 'Die Datei wird gelöscht.', confirmLabel: 'Entfernen', variant: 'danger' });
    if (!ok) return;
    try {
      await removeContactFile(area, file);
      void files.refetch();
    } catch (e) {
      showError(e);
    }
  };

  return (
    <section className="space-y-2 rounded-vk border border-line p-3" aria-label="Bereitgestellte Dateien">
      <div className="flex items-center justify-between gap-2">
        <h3 className="text-sm font-semibold text-fg">Bereitgestellte Dateien</h3>
        <Button size="sm" disabled={busy} onClick={() => input.current?.click()}>
          <Upload size={14} aria-hidden />
          Datei hinzufügen
        </Button>
        <input ref={input} type="file" multiple hidden aria-label="Datei hinzufügen" onChange={(e) => void add(e.target.files)} />
      </div>
      <p className="text-xs text-fg-muted">
        Vom Kunden bereitgestellt — z. B. alte Rechnungen, Logo, Unterlagen. Nur über zeitlich begrenzte Links abrufbar, nie öffentlich.
      </p>
      <QueryState query={files} what="Die Dateien" empty="Noch keine Dateien.">
        {(rows) => (
          <ul className="divide-y divide-line text-sm">
            {rows.map((f) => (
              <li key={f.id} className="flex items-center gap-2 py-1.5">
                <FileText size={16} aria-hidden className="shrink-0 text-fg-muted" />
                <button type="button" className="min-w-0 flex-1 truncate text-left text-accent hover:underline" onClick={() => void open(f, false)}>
                  {f.name}
                </button>
                <span className="text-xs text-fg-muted">{formatFileSize(f.size_bytes)}</span>
                <button type="button" aria-label="Herunterladen" title="Herunterladen" className="rounded-vk p-1 hover:bg-subtle" onClick={() => void open(f, true)}>
                  <Download size={14} aria-hidden />
                </button>
                <button type="button" aria-label="Entfernen" title="Entfernen" className="rounded-vk p-1 hover:bg-subtle hover:text-danger" onClick={() => void remove(f)}>
                  <Trash2 size={14} aria-hidden />
                </button>
              </li>
            ))}
          </ul>
        )}
      </QueryState>
    </section>
  );
}
