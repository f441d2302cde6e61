// The editor's and the preview's download: one producer per document with its busy
// state; the desktop program's answer shows as "Gespeichert: ⟨Pfad⟩".
import { useState } from 'react';
import { useFrame } from '../../../core/frame/frameContext';
import { errorMessage } from '../../../shared/backendError';
import { useFeedback } from '../../../shared/feedback/feedbackContext';
import { reportFailure } from '../../../shared/reportPort';
import { saveFile } from '../../../shared/saveFile';
import type { Design } from '../layouts/designRules';
import { archiveDocumentFile, renderDocument } from './outputApi';
import type { OutputFormat } from './outputRules';
import { produceFile, type OutputDocument } from './produceFile';

export function useProduce(d: OutputDocument, onError: (message: string | null) => void) {
  const { area, desktop } = useFrame();
  const { toast } = useFeedback();
  const [busy, setBusy] = useState<OutputFormat | null>(null);
  const produce = async (format: OutputFormat, design?: Design) => {
    if (busy) return;
    setBusy(format);
    onError(null);
    try {
      const out = await produceFile(d, format, {
        render: (f) => renderDocument(area, d.id, f, design),
        save: (content, name, type) => saveFile(content, name, type),
        archive: (file, name) => archiveDocumentFile(area, d.id, file, name),
        report: reportFailure,
        log: (message, e) => console.warn(message, e),
        desktop,
      });
      if (out.path) toast(`Gespeichert: ${out.path}`, 'success');
    } catch (e) {
      onError(errorMessage(e));
    } finally {
      setBusy(null);
    }
  };
  return { busy, produce };
}
