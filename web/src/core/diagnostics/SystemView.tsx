// View "Systemlage": the overall state of the measurements, this database, the security
// findings, one section per measurement group, the newest open errors of both books and,
// for operators, the account console. Everything refreshes every 60 s.
import { useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useFrame } from '@/core/frame/frameContext';
import { QueryState } from '@/shared/QueryState';
import { Button } from '@/shared/ui/Button';
import { OperatorConsole } from './OperatorConsole';
import { agoText } from './relativeTime';
import { sizeText } from './sizes';
import { useDatabaseFigures, useIsOperator, useMeasurements, useOpenEntries, useSecurityFindings } from './systemData';
import { groupMeasurements, isStale, kHeadline, kStatusSign, type MeasureStatus, type Measurement, newestMeasurement, overallState } from './systemState';

const kTone: Record<MeasureStatus, string> = {
  gut: 'border-success/40 bg-success-soft text-success',
  warnung: 'border-warning/40 bg-warning-soft text-warning',
  fehler: 'border-danger/40 bg-danger-soft text-danger',
  unbekannt: 'border-line bg-subtle text-fg-muted',
};

function Tile({ m, now }: { m: Measurement; now: Date }) {
  const [open, setOpen] = useState(false);
  const hasDetails = m.details !== null && m.details !== undefined;
  return (
    <li className={`rounded-vk border p-3 text-sm ${kTone[m.status] ?? kTone.unbekannt}`}>
      <p className="text-xs font-medium uppercase">{kStatusSign[m.status] ?? m.status}</p>
      <p className="font-medium text-fg">{m.titel}</p>
      <p className="text-fg">{m.wert || '—'}</p>
      <p className="text-xs text-fg-muted">gemessen {agoText(m.gemessen_at, now)}</p>
      {hasDetails ? (
        <button type="button" className="mt-1 text-xs underline" aria-expanded={open} onClick={() => setOpen(!open)}>
          Einzelheiten
        </button>
      ) : null}
      {open ? <pre className="mt-1 max-h-40 overflow-auto whitespace-pre-wrap text-xs text-fg">{JSON.stringify(m.details, null, 2)}</pre> : null}
    </li>
  );
}

function DatabaseCard({ areaId, now }: { areaId: string; now: Date }) {
  const figures = useDatabaseFigures(areaId);
  return (
    <section className="rounded-vk border border-line p-3 text-sm" aria-label="Diese Datenbank">
      <h2 className="mb-1 font-semibold text-fg">Diese Datenbank</h2>
      {figures.error ? (
        <p className="text-danger">Kennzahlen nicht abrufbar.</p>
      ) : !figures.data ? (
        <p className="text-fg-muted">Wird geladen …</p>
      ) : (
        <dl className="grid grid-cols-2 gap-x-4 gap-y-1">
          <dt className="text-fg-muted">Datenstand</dt>
          <dd>{figures.data.schema}</dd>
          <dt className="text-fg-muted">Grösse</dt>
          <dd>{sizeText(figures.data.groesse_bytes)}</dd>
          <dt className="text-fg-muted">Verbindungen</dt>
          <dd>{figures.data.verbindungen === null ? '—' : `${figures.data.verbindungen} von ${figures.data.verbindungen_max ?? '—'}`}</dd>
          <dt className="text-fg-muted">Gemessen</dt>
          <dd>{agoText(figures.data.gemessen, now)}</dd>
        </dl>
      )}
    </section>
  );
}

function SecurityCard({ areaId }: { areaId: string }) {
  const findings = useSecurityFindings(areaId);
  return (
    <section className="rounded-vk border border-line p-3 text-sm" aria-label="Sicherheit">
      <h2 className="mb-1 font-semibold text-fg">Sicherheit</h2>
      {findings.error ? (
        <p className="text-danger">Die Sicherheitsprüfungen liessen sich nicht laden — das heisst NICHT, dass sie bestanden sind.</p>
      ) : findings.data === undefined ? (
        <p className="text-fg-muted">Wird geladen …</p>
      ) : findings.data === null ? (
        <p className="text-fg-muted">Dieses Velkor kennt die Sicherheitsprüfung noch nicht.</p>
      ) : findings.data.length === 0 ? (
        <p className="text-success">
          Keine Befunde: alle Tabellen mit Zeilensicherheit, alle Sichten mit den Rechten des Aufrufers, nichts für den öffentlichen Schlüssel offen, kein Geheimnis lesbar.
        </p>
      ) : (
        <ul className="space-y-1">
          {findings.data.map((f) => (
            <li key={`${f.art}:${f.objekt}`}>
              <span className="font-medium text-danger">{f.objekt}</span> — {f.hinweis}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function OpenErrors({ areaId, now }: { areaId: string; now: Date }) {
  const own = useOpenEntries(areaId, 'diagnose_fehler_ansicht');
  const foreign = useOpenEntries(areaId, 'diagnose_fremd');
  const rows = [...(own.data ?? []), ...(foreign.data ?? [])].sort((a, b) => Date.parse(b.zuletzt) - Date.parse(a.zuletzt));
  return (
    <section className="space-y-1 text-sm" aria-label="Unbearbeitete Fehler">
      <h2 className="font-semibold text-fg">Unbearbeitete Fehler</h2>
      <p className="text-xs text-fg-muted">Aus allen Velkors. Fehler schicken keine Benachrichtigung — sie warten hier.</p>
      <QueryState query={{ data: own.data ? rows : undefined, error: own.error, isPending: own.isPending }} what="Die offenen Fehler" empty="Nichts Offenes.">
        {(list) => (
          <ul className="divide-y divide-line rounded-vk border border-line">
            {list.map((e) => (
              <li key={`${e.instanz ?? 'hier'}:${e.id}`} className="flex gap-2 px-3 py-1.5">
                <span className="min-w-0 flex-1 truncate">
                  {e.instanz ? `${e.instanz} · ` : ''}
                  {e.meldung}
                </span>
                <span className="shrink-0 text-fg-muted">
                  {agoText(e.zuletzt, now)} · {e.anzahl}×
                </span>
              </li>
            ))}
          </ul>
        )}
      </QueryState>
      <p className="text-xs text-fg-muted">Abhaken und Einzelheiten: Einstellungen → Diagnose.</p>
    </section>
  );
}

export default function SystemView() {
  const { area } = useFrame();
  const queryClient = useQueryClient();
  const measurements = useMeasurements(area.id);
  const operator = useIsOperator(area.id);
  const now = new Date();
  const rows = measurements.data ?? [];
  const state = overallState(rows.map((r) => r.status));
  const newest = newestMeasurement(rows);
  return (
    <div className="space-y-4">
      <header className="flex flex-wrap items-center gap-3">
        <div className="flex-1">
          <h1 className="text-lg font-semibold text-fg">Systemlage</h1>
          {measurements.data ? (
            <p className="text-sm">
              <span className="font-medium">{kHeadline[state]}</span>{' '}
              <span className="text-fg-muted">
                {rows.length} Messungen{newest ? ` · zuletzt ${agoText(newest, now)}` : ''}
                {isStale(newest, now) ? ' — das ist alt, der Sammler könnte stehen' : ''}
              </span>
            </p>
          ) : null}
        </div>
        <Button variant="secondary" onClick={() => void queryClient.invalidateQueries()}>
          Neu laden
        </Button>
      </header>
      <div className="grid gap-3 md:grid-cols-2">
        <DatabaseCard areaId={area.id} now={now} />
        <SecurityCard areaId={area.id} />
      </div>
      <QueryState
        query={measurements}
        what="Die Messungen"
        empty="Noch keine Messungen. Auf dem Server den Zeitplan velkor-system-lage.timer und das Protokoll von velkor-system-lage ansehen."
      >
        {(list) => (
          <div className="space-y-4">
            {groupMeasurements(list).map(({ group, rows: groupRows }) => (
              <section key={group.key} aria-label={group.label} className="space-y-1">
                <h2 className="font-semibold text-fg">{group.label}</h2>
                <p className="text-xs text-fg-muted">{group.hint}</p>
                <ul className="grid gap-2 sm:grid-cols-2 lg:grid-cols-4">
                  {groupRows.map((m) => (
                    <Tile key={m.id} m={m} now={now} />
                  ))}
                </ul>
              </section>
            ))}
          </div>
        )}
      </QueryState>
      <OpenErrors areaId={area.id} now={now} />
      {operator.data === true ? <OperatorConsole areaId={area.id} now={now} /> : null}
    </div>
  );
}
