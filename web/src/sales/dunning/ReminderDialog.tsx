// The dialog of one candidate: the server's figures, the deadline (default the server's
// day + 14), subject and text filled by the server for that deadline with the letter's
// pages, "kopieren", and "Mahnung erzeugen". Once made, the letter can be opened and,
// with a draft, sent right away.
import { useEffect, useState } from 'react';
import type { AreaRow } from '@/core/company/rows';
import { errorMessage } from '@/shared/backendError';
import { addDays, type CivilDate, formatDate } from '@/shared/dates';
import { useFeedback } from '@/shared/feedback/feedbackContext';
import { cents, formatEur } from '@/shared/money';
import { saveFile } from '@/shared/saveFile';
import { Button } from '@/shared/ui/Button';
import { DateInput } from '@/shared/ui/DateInput';
import { Modal } from '@/shared/ui/Modal';
import { type Candidate, serverDay } from './dunningRules';
import { type MadeRun, useDunningActions, usePreview } from './dunningApi';

export function ReminderDialog({ area, candidate: c, onClose }: { area: AreaRow; candidate: Candidate; onClose: () => void }) {
  const actions = useDunningActions(area);
  const { toast } = useFeedback();
  const [dueBy, setDueBy] = useState<CivilDate>(addDays(serverDay(c), 14));
  const preview = usePreview(area, c.document_id, dueBy);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [made, setMade] = useState<MadeRun | null>(null);
  const [sentAt, setSentAt] = useState<string | null>(null);
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const t = setTimeout(() => setCopied(false), 1500);
    return () => clearTimeout(t);
  }, [copied]);

  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (e) {
      setError(errorMessage(e));
    } finally {
      setBusy(false);
    }
  };
  const subject = preview.data?.betreff ?? '';
  const text = preview.data?.text ?? '';

  return (
    <Modal title={`${c.level_name} — Rechnung ${c.number}`} onClose={busy ? undefined : onClose} className="w-[min(56rem,95vw)]">
      <p className="text-sm text-fg-muted">
        an {c.recipient || '—'} · {c.days_overdue} Tage überfällig
      </p>
      <dl className="mt-3 space-y-1 text-sm">
        <Row label="Offener Rechnungsbetrag" value={formatEur(cents(c.open_cents))} />
        <Row label={`Mahngebühr (${c.level_name})`} value={formatEur(cents(c.fee_cents))} />
        <Row label={`Verzugszinsen (${c.zins_satz} % p. a., ${c.zins_tage} Tage)`} value={formatEur(cents(c.interest_cents))} />
        {c.segmente.length > 1 ? (
          <ul aria-label="Zinsabschnitte" className="pl-4 text-xs text-fg-muted">
            {c.segmente.map((s) => (
              <li key={s.von} className="flex justify-between">
                <span>
                  {formatDate(s.von)} – {formatDate(s.bis)}: {s.tage} Tage, {s.satz} % auf {formatEur(cents(s.betrag_cents))}
                </span>
                <span>{formatEur(cents(s.zins_cents))}</span>
              </li>
            ))}
          </ul>
        ) : null}
        <Row label="Gesamtforderung" value={formatEur(cents(c.total_cents))} strong />
      </dl>
      {c.basiszins_fehlt.length ? (
        <p className="mt-2 text-xs text-warning">
          Für {c.basiszins_fehlt.map((d) => formatDate(d)).join(', ')} ist kein Basiszinssatz eingetragen — gerechnet ist mit dem letzten bekannten Satz.
        </p>
      ) : null}

      {made ? null : (
        <div className="mt-4">
          <label htmlFor="mahn-frist" className="mb-1 block text-sm font-medium">
            Zahlungsfrist setzen bis
          </label>
          <DateInput id="mahn-frist" value={dueBy} allowEmpty={false} onCommit={(d) => d && setDueBy(d)} className="w-40" />
          <p className="mt-1 text-xs text-fg-muted">Ersetzt den Platzhalter {'{{frist}}'} im Text. 14 Tage sind üblich.</p>
        </div>
      )}

      <div className="mt-4 grid gap-4 md:grid-cols-2">
        <div className="space-y-2">
          {preview.error ? (
            <p role="alert" className="text-sm text-danger">
              Vorschau: nicht geladen. {errorMessage(preview.error)}
            </p>
          ) : preview.isPending ? (
            <p role="status" className="text-sm text-fg-muted">
              Der Text wird erstellt …
            </p>
          ) : (
            <>
              <p className="text-sm font-medium" data-testid="mahn-betreff">
                {subject}
              </p>
              <pre className="whitespace-pre-wrap rounded-vk border border-line bg-subtle p-3 font-sans text-sm">{text}</pre>
              <Button
                size="sm"
                onClick={() => {
                  void navigator.clipboard?.writeText(`${subject}\n\n${text}`).then(() => setCopied(true));
                }}
              >
                {copied ? 'kopiert' : 'kopieren'}
              </Button>
            </>
          )}
        </div>
        <div aria-label="Das Schreiben" data-testid="mahn-schreiben" className="max-h-[60vh] space-y-2 overflow-auto rounded-vk border border-line bg-subtle p-2">
          {preview.data?.seiten.map((png, i) => <img key={i} alt={`Seite ${i + 1}`} className="w-full bg-white shadow" src={`data:image/png;base64,${png}`} />)}
        </div>
      </div>

      {error ? (
        <p role="alert" className="mt-3 rounded-vk border border-danger/40 bg-danger-soft p-2 text-sm text-danger">
          {error}
        </p>
      ) : null}

      {made ? (
        <div className="mt-4 space-y-3">
          <p role="status" className="rounded-vk border border-line bg-subtle p-3 text-sm">
            {sentAt ? 'Die Mahnung ist verschickt.' : made.meldung}
          </p>
          <div className="flex flex-wrap gap-2">
            <Button
              disabled={busy}
              onClick={() =>
                void run(async () => {
                  const pdf = await actions.pdf(made.run_id);
                  await saveFile(pdf, `Mahnung-${c.number}.pdf`, 'application/pdf');
                })
              }
            >
              Schreiben öffnen
            </Button>
            {made.draft_id && !sentAt ? (
              <Button
                variant="primary"
                disabled={busy}
                onClick={() =>
                  void run(async () => {
                    const said = await actions.send(made.run_id);
                    setSentAt(said);
                    toast(said, 'success');
                  })
                }
              >
                {busy ? 'Wird verschickt …' : 'Jetzt senden'}
              </Button>
            ) : null}
            <Button variant="ghost" disabled={busy} onClick={onClose}>
              Schließen
            </Button>
          </div>
        </div>
      ) : (
        <div className="mt-4">
          <Button
            variant="primary"
            disabled={busy || preview.isPending || Boolean(preview.error)}
            onClick={() =>
              void run(async () => {
                const result = await actions.make(c.document_id, c.next_level, dueBy);
                setMade(result);
                // The run stands; a letter that could not be filed is produced again from it.
                await actions.archive(result.run_id, `Mahnung-${c.number}-Stufe${c.next_level}.pdf`).catch((e: unknown) => setError(`Das Schreiben ist nicht abgelegt: ${errorMessage(e)}`));
              })
            }
          >
            {busy ? 'Wird erzeugt …' : 'Mahnung erzeugen'}
          </Button>
          <p className="mt-1 text-xs text-fg-muted">Erzeugt den Mahnlauf und einen Mail-Entwurf. Verschickt wird nichts von allein.</p>
        </div>
      )}
    </Modal>
  );
}

function Row({ label, value, strong }: { label: string; value: string; strong?: boolean }) {
  return (
    <div className={strong ? 'flex justify-between border-t border-line pt-1 font-semibold' : 'flex justify-between'}>
      <dt>{label}</dt>
      <dd>{value}</dd>
    </div>
  );
}
