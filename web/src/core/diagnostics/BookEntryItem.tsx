// One entry of an error book: collapsed a line with mark, message, source, place, time,
// version, area and count; opened its stack, context and the status buttons.
import { TriangleAlert } from 'lucide-react';
import { useState } from 'react';
import { useErrorToast } from '@/shared/feedback/feedbackContext';
import { Button } from '@/shared/ui/Button';
import type { Book, BookEntry, EntryStatus } from './errorBookData';
import { kSourceLabel } from './errorBookData';
import { agoText, fullDateTime } from './relativeTime';

const kStatusLabel: Record<string, string> = { neu: 'neu', gesehen: 'gesehen', behoben: 'behoben' };

export function BookEntryItem({ entry, book, now, onStatus }: { entry: BookEntry; book: Book; now: Date; onStatus: (id: string, status: EntryStatus) => Promise<void> }) {
  const [open, setOpen] = useState(false);
  const [busy, setBusy] = useState(false);
  const showError = useErrorToast();
  const set = async (status: EntryStatus) => {
    setBusy(true);
    try {
      await onStatus(entry.id, status);
    } catch (e) {
      showError(e);
    } finally {
      setBusy(false);
    }
  };
  // Company and area; an area named like its company is named once.
  const company = entry.unternehmen && entry.unternehmen !== entry.bereich ? `${entry.unternehmen} · ` : '';
  const where = book === 'hier' ? `${company}${entry.bereich ?? 'ohne Bereich'}` : null;
  return (
    <li className="px-3 py-2 text-sm">
      <button type="button" className="flex w-full items-start gap-2 text-left" aria-expanded={open} onClick={() => setOpen(!open)}>
        {entry.status === 'neu' ? <TriangleAlert size={14} aria-label="unbearbeitet" className="mt-0.5 shrink-0 text-warning" /> : <span className="w-3.5 shrink-0" />}
        <span className="min-w-0 flex-1">
          <span className="block truncate font-medium text-fg">{entry.meldung}</span>
          <span className="block truncate text-xs text-fg-muted">
            {book === 'fremd' ? `${entry.instanz ?? ''} · ` : ''}
            {kSourceLabel[entry.quelle] ?? entry.quelle} · {entry.ort} · <span title={fullDateTime(entry.zuletzt)}>zuletzt {agoText(entry.zuletzt, now)}</span>
            {entry.fassung ? ` · Fassung ${entry.fassung}` : ''}
            {where ? ` · ${where}` : ''}
            {entry.melder ? ` · gemeldet von ${entry.melder}` : ''}
            {book === 'fremd' && entry.fremd_status && entry.fremd_status !== 'neu' ? ` · dort „${kStatusLabel[entry.fremd_status] ?? entry.fremd_status}"` : ''}
          </span>
        </span>
        <span className="shrink-0 tabular-nums text-fg-muted">{entry.anzahl}×</span>
      </button>
      {open ? (
        <div className="mt-2 space-y-2 pl-6 text-xs">
          {entry.stapel ? <pre className="max-h-48 overflow-auto whitespace-pre-wrap rounded-vk bg-subtle p-2">{entry.stapel}</pre> : null}
          <pre className="max-h-48 overflow-auto whitespace-pre-wrap rounded-vk bg-subtle p-2">{JSON.stringify(entry.kontext ?? {}, null, 2)}</pre>
          <p className="text-fg-muted">
            Zuerst {fullDateTime(entry.zuerst)}, zuletzt {fullDateTime(entry.zuletzt)} · Kennung {entry.fingerabdruck}
            {book === 'fremd' && entry.instanz_ref ? ` · Instanz ${entry.instanz_ref}` : ''}
          </p>
          <div className="flex flex-wrap gap-2">
            {entry.status !== 'gesehen' ? (
              <Button size="sm" variant="secondary" disabled={busy} onClick={() => void set('gesehen')}>
                Gesehen
              </Button>
            ) : null}
            {entry.status !== 'behoben' ? (
              <Button size="sm" disabled={busy} onClick={() => void set('behoben')}>
                Behoben
              </Button>
            ) : (
              <Button size="sm" variant="secondary" disabled={busy} onClick={() => void set('neu')}>
                Wieder öffnen
              </Button>
            )}
          </div>
          <p className="text-fg-muted">
            {entry.status === 'gesehen'
              ? 'Als gesehen abgelegt. Passiert es wieder, bleibt der Eintrag hier stehen — von selbst zurück auf „unbearbeitet" springt nur „Behoben".'
              : 'Passiert es wieder, steht der Eintrag automatisch erneut als unbearbeitet da.'}
          </p>
        </div>
      ) : null}
    </li>
  );
}
