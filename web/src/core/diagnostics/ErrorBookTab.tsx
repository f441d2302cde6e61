// Settings tab "Diagnose": the error book of this installation and the books collected
// from others, with exact open counts, period chips and "Behobene mitzeigen".
import { useState } from 'react';
import { clientForArea } from '@/core/backend/clientRegistry';
import { useFrame } from '@/core/frame/frameContext';
import { useLiveRefresh } from '@/shared/liveRefresh';
import { QueryState } from '@/shared/QueryState';
import { BookEntryItem } from './BookEntryItem';
import { type Book, useAnyEntry, useCollectorRuns, useEntries, useOpenCount, useSetStatus } from './errorBookData';
import { foreignSummary } from './foreignBooks';
import { agoText, kPeriods, type Period, periodStart } from './relativeTime';

function Chips({ period, onPeriod }: { period: Period; onPeriod: (p: Period) => void }) {
  return (
    <div role="group" aria-label="Zeitraum" className="flex flex-wrap gap-1">
      {kPeriods.map((p) => (
        <button
          key={p.key}
          type="button"
          aria-pressed={p.key === period}
          onClick={() => onPeriod(p.key)}
          className={'rounded-vk px-2.5 py-1 text-xs ' + (p.key === period ? 'bg-accent text-accent-fg' : 'border border-line text-fg hover:bg-subtle')}
        >
          {p.label}
        </button>
      ))}
    </div>
  );
}

function ForeignHeader({ areaId, now }: { areaId: string; now: Date }) {
  const runs = useCollectorRuns(areaId);
  const all = useEntries(areaId, 'fremd', null, true);
  if (!runs.data || !all.data) return null;
  const s = foreignSummary(runs.data, all.data.map((e) => ({ instanz: e.instanz ?? '', status: e.status })));
  return (
    <div className="space-y-1 text-sm">
      <h3 className="font-medium text-fg">Fehler der anderen Velkors</h3>
      {s.lastRun ? (
        <p className="text-fg-muted">
          Sammler war zuletzt {agoText(s.lastRun, now)} hier ({s.installations} {s.installations === 1 ? 'Velkor' : 'Velkors'}) — auch ohne Fund.
        </p>
      ) : null}
      {s.unreachable.length ? (
        <p className="text-danger">Nicht erreicht: {s.unreachable.map((u) => `${u.instanz} (${u.fehler})`).join(', ')}</p>
      ) : null}
      {s.open.length ? <p className="text-fg-muted">{s.open.map((o) => `${o.instanz} · ${o.count} offen`).join(' · ')}</p> : null}
    </div>
  );
}

function BookList({ areaId, book, period, withFixed, now }: { areaId: string; book: Book; period: Period; withFixed: boolean; now: Date }) {
  const entries = useEntries(areaId, book, periodStart(period, now), withFixed);
  const any = useAnyEntry(areaId, book);
  const setStatus = useSetStatus(areaId, book);
  if (book === 'fremd' && entries.error) {
    return (
      <p role="alert" className="rounded-vk border border-danger/40 bg-danger-soft p-3 text-sm text-danger">
        Die Liste liess sich nicht laden. Gibt es die Tabelle schon (Migration 0229), und bist du der Mensch, für den gesammelt wird?
      </p>
    );
  }
  const emptyText =
    book === 'fremd'
      ? 'Nichts eingesammelt. Läuft der Sammler? Auf dem Server: Zeitplan velkor-fehler-sammeln.timer und sein Protokoll (Dienst velkor-fehler-sammeln) ansehen.'
      : any.data && period !== 'alles'
        ? 'In diesem Zeitraum liegt nichts. Unter „Alles" stehen die älteren Einträge.'
        : 'Kein Fehler verzeichnet. Das ist die gute Nachricht.';
  return (
    <QueryState query={entries} what="Das Fehlerbuch" empty={emptyText}>
      {(rows) => (
        <ul className="divide-y divide-line rounded-vk border border-line" aria-label={book === 'hier' ? 'Fehler dieses Velkors' : 'Fehler anderer Velkors'}>
          {rows.map((e) => (
            <BookEntryItem key={e.id} entry={e} book={book} now={now} onStatus={setStatus} />
          ))}
        </ul>
      )}
    </QueryState>
  );
}

export default function ErrorBookTab() {
  const { area } = useFrame();
  const [book, setBook] = useState<Book>('hier');
  const [period, setPeriod] = useState<Period>('alles');
  const [withFixed, setWithFixed] = useState(false);
  // New reports and status changes show while the tab is open.
  const client = clientForArea(area.id);
  useLiveRefresh(client, { table: 'diagnose_fehler' }, [['diagnose', area.id]]);
  useLiveRefresh(client, { table: 'diagnose_fremd' }, [['diagnose', area.id]]);
  const own = useOpenCount(area.id, 'hier');
  const foreign = useOpenCount(area.id, 'fremd');
  const now = new Date();
  const openHere = own.data ?? 0;
  return (
    <div className="space-y-3">
      <p className="text-sm text-fg-muted">
        Jeder Fehler aus Oberfläche, Server-Funktionen, WhatsApp-Brücke und Hintergrundarbeit läuft hier auf. Gleiche Fehler werden gezählt, nicht gestapelt — die Zahl rechts sagt, wie oft es passiert ist.
      </p>
      <p className="text-xs text-fg-muted">
        Fehler schicken keine Benachrichtigung und keine Push-Meldung. Sie warten hier — die Zahl am Reiter sagt, ob etwas offen ist. Hier stehen keine Geschäftsdaten: nur Meldung, Ort und Fassung.
      </p>
      <div role="tablist" aria-label="Fehlerbücher" className="flex gap-1">
        {(
          [
            ['hier', 'Dieses Velkor', own.data],
            ['fremd', 'Andere Velkors', foreign.data],
          ] as const
        ).map(([key, label, count]) => (
          <button
            key={key}
            type="button"
            role="tab"
            aria-selected={book === key}
            onClick={() => setBook(key)}
            className={'rounded-vk px-3 py-1.5 text-sm ' + (book === key ? 'bg-accent text-accent-fg' : 'text-fg hover:bg-subtle')}
          >
            {label}
            {count ? <span className="ml-1.5 rounded-full bg-warning px-1.5 text-xs text-white">{count}</span> : null}
          </button>
        ))}
      </div>
      {book === 'hier' ? (
        <p className="text-sm font-medium text-fg">{openHere > 0 ? `${openHere} unbearbeitet` : 'Nichts Offenes'}</p>
      ) : (
        <>
          <ForeignHeader areaId={area.id} now={now} />
          <p className="text-xs text-fg-muted">
            „Behoben" gilt hier, nicht drüben: Der Eintrag in seinem Fehlerbuch bleibt, bis er ihn selbst abhakt — und der Zähler läuft weiter hoch, wenn es dort erneut passiert.
          </p>
        </>
      )}
      <div className="flex flex-wrap items-center justify-between gap-2">
        <Chips period={period} onPeriod={setPeriod} />
        <label className="flex items-center gap-2 text-sm text-fg">
          <input type="checkbox" checked={withFixed} onChange={(e) => setWithFixed(e.target.checked)} />
          Behobene mitzeigen
        </label>
      </div>
      <BookList areaId={area.id} book={book} period={period} withFixed={withFixed} now={now} />
    </div>
  );
}
