import type { Readiness } from './documentsApi';

/** `taxDocument`: invoices, credit notes, cancellations owe the invoice's mandatory data. */
export function ReadinessBlock({ r, taxDocument = true }: { r: Readiness; taxDocument?: boolean }) {
  return (
    <div className="space-y-2 text-sm">
      {r.problems.length > 0 ? (
        <div className="rounded-vk border border-warning/40 bg-warning-soft p-3">
          <p className="font-medium">{taxDocument ? 'Noch nicht finalisierbar — Pflichtangaben nach §14 UStG fehlen' : 'Noch nicht finalisierbar — es fehlen noch Angaben'}</p>
          <ul className="list-disc pl-5">
            {r.problems.map((p) => (
              <li key={p}>{p}</li>
            ))}
          </ul>
        </div>
      ) : null}
      {r.hints.length > 0 ? (
        <ul className="rounded-vk border border-line bg-subtle p-3 pl-8 list-disc">
          {r.hints.map((h) => (
            <li key={h}>{h}</li>
          ))}
        </ul>
      ) : null}
      {r.warnings.length > 0 ? (
        <div role="alert" className="rounded-vk border border-danger/40 bg-danger-soft p-3 text-danger">
          <p className="font-medium">Steuerlicher Warnhinweis</p>
          <ul className="list-disc pl-5">
            {r.warnings.map((w) => (
              <li key={w}>{w}</li>
            ))}
          </ul>
          <p className="mt-1">
            Diese Rechnung lässt sich trotzdem finalisieren — die Entscheidung liegt bei dir. Aber triff sie bewusst, und sprich im Zweifel mit deinem Steuerberater.
          </p>
        </div>
      ) : null}
    </div>
  );
}
