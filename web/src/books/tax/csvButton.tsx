// The CSV button of a tax block: the file comes from the server function steuer-csv.
import { Download, Loader2 } from 'lucide-react';
import { useState } from 'react';
import type { AreaRow } from '@/core/company/rows';
import { errorMessage } from '@/shared/backendError';
import { useFeedback } from '@/shared/feedback/feedbackContext';
import { Button } from '@/shared/ui/Button';
import { saveTaxCsv } from './taxApi';

export function CsvButton({ area, body, name, disabled, title, label = 'CSV' }: { area: AreaRow; body: Record<string, unknown>; name: string; disabled?: boolean; title?: string; label?: string }) {
  const feedback = useFeedback();
  const [busy, setBusy] = useState(false);
  return (
    <Button
      size="sm"
      disabled={busy || disabled}
      title={title}
      onClick={async () => {
        setBusy(true);
        try {
          await saveTaxCsv(area, body, name);
        } catch (e) {
          feedback.toast(errorMessage(e), 'danger');
        } finally {
          setBusy(false);
        }
      }}
    >
      {busy ? <Loader2 size={14} className="animate-spin" aria-hidden /> : <Download size={14} aria-hidden />} {label}
    </Button>
  );
}
