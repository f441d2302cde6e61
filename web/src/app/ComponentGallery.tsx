// Every building block of the interface on one page, so that look and behaviour can be
// checked in light and dark, narrow and wide. Loaded only when opened.
import { ArrowLeft, Download, Plus, Trash2 } from 'lucide-react';
import { useState } from 'react';
import { csvAmount, csvBlob } from '../shared/csv';
import { formatDate, type CivilDate } from '../shared/dates';
import { useFeedback } from '../shared/feedback/feedbackContext';
import { MissingMigrationNote } from '../shared/missingMigration';
import { cents, formatEur } from '../shared/money';
import { QueryState } from '../shared/QueryState';
import { saveFile } from '../shared/saveFile';
import { Badge } from '../shared/ui/Badge';
import { Button } from '../shared/ui/Button';
import { Card } from '../shared/ui/Card';
import { Input, Label } from '../shared/ui/Input';
import { Select } from '../shared/ui/Select';
import { Table, Td, Th } from '../shared/ui/Table';

const kRows = [
  { nr: 'RE-2026-0141', kunde: 'Ärzte Ölbau GmbH', datum: '2026-12-14', betrag: cents(123456), status: 'bezahlt' },
  { nr: 'RE-2026-0142', kunde: 'Zahnwerk Süd', datum: '2026-12-15', betrag: cents(98000), status: 'offen' },
  { nr: 'RE-2026-0143', kunde: 'Bert Handel e. K.', datum: '2026-12-16', betrag: cents(-4500), status: 'überfällig' },
] as const;

const kTone = { bezahlt: 'success', offen: 'neutral', überfällig: 'danger' } as const;

export default function ComponentGallery() {
  const feedback = useFeedback();
  const [period, setPeriod] = useState('monat');
  const [name, setName] = useState('Ärzte Ölbau GmbH');

  const downloadCsv = () =>
    saveFile(
      csvBlob([['Nummer', 'Kunde', 'Datum', 'Betrag'], ...kRows.map((r) => [r.nr, r.kunde, formatDate(r.datum as CivilDate), csvAmount(r.betrag)])]),
      'rechnungen.csv',
    ).then(
      () => feedback.toast('CSV erstellt.', 'success'),
      (e: Error) => feedback.toast(e.message, 'danger'),
    );

  return (
    <main className="mx-auto flex w-full max-w-5xl flex-col gap-5 px-4 py-8 sm:px-6">
      <header className="flex flex-wrap items-center justify-between gap-3">
        <div>
          <h1 className="text-xl font-semibold text-fg">Bausteine der Oberfläche</h1>
          <p className="text-sm text-fg-muted">Knöpfe, Felder, Auswahl, Tabellen, Hinweise und Dialoge.</p>
        </div>
        <Button asChild variant="ghost">
          <a href="/">
            <ArrowLeft size={16} aria-hidden /> Start
          </a>
        </Button>
      </header>

      <Card title="Knöpfe und Kennzeichen">
        <div className="flex flex-wrap gap-2">
          <Button variant="primary">
            <Plus size={16} aria-hidden /> Neue Rechnung
          </Button>
          <Button>Entwurf speichern</Button>
          <Button variant="ghost">Abbrechen</Button>
          <Button variant="danger">
            <Trash2 size={16} aria-hidden /> Löschen
          </Button>
          <Button disabled>Gesperrt</Button>
        </div>
        <div className="mt-3 flex flex-wrap gap-2">
          <Badge>Entwurf</Badge>
          <Badge tone="accent">Neu</Badge>
          <Badge tone="success">bezahlt</Badge>
          <Badge tone="warning">fällig</Badge>
          <Badge tone="danger">überfällig</Badge>
        </div>
      </Card>

      <Card title="Felder">
        <div className="grid gap-4 sm:grid-cols-2">
          <div>
            <Label htmlFor="g-name">Kunde</Label>
            <Input id="g-name" value={name} onChange={(e) => setName(e.target.value)} />
          </div>
          <div>
            <Label htmlFor="g-zeitraum">Zeitraum</Label>
            <Select
              id="g-zeitraum"
              value={period}
              onChange={setPeriod}
              options={[
                { value: 'monat', label: 'Dieser Monat' },
                { value: 'quartal', label: 'Dieses Quartal' },
                { value: 'jahr', label: 'Dieses Jahr' },
              ]}
            />
          </div>
        </div>
      </Card>

      <Card title="Tabelle">
        <Table caption="Rechnungen">
          <thead>
            <tr>
              <Th>Nummer</Th>
              <Th>Kunde</Th>
              <Th>Datum</Th>
              <Th numeric>Betrag</Th>
              <Th>Status</Th>
            </tr>
          </thead>
          <tbody>
            {kRows.map((r) => (
              <tr key={r.nr}>
                <Td className="font-mono text-xs">{r.nr}</Td>
                <Td>{r.kunde}</Td>
                <Td>{formatDate(r.datum as CivilDate)}</Td>
                <Td numeric>{formatEur(r.betrag)}</Td>
                <Td>
                  <Badge tone={kTone[r.status]}>{r.status}</Badge>
                </Td>
              </tr>
            ))}
          </tbody>
        </Table>
        <div className="mt-3">
          <Button onClick={() => void downloadCsv()}>
            <Download size={16} aria-hidden /> Als CSV
          </Button>
        </div>
      </Card>

      <Card title="Zustände">
        <div className="grid gap-3 md:grid-cols-2">
          <QueryState query={{ data: [], error: null, isPending: false }} what="Angebote">
            {() => null}
          </QueryState>
          <QueryState query={{ data: undefined, error: null, isPending: true }} what="Angebote">
            {() => null}
          </QueryState>
          <QueryState
            query={{ data: undefined, isPending: false, error: { code: '57014', message: 'canceling statement due to statement timeout' } }}
            what="Ausgaben"
          >
            {() => null}
          </QueryState>
          <QueryState query={{ data: undefined, isPending: false, error: { code: '42501', message: 'Tresor gesperrt' } }} what="Zugänge">
            {() => null}
          </QueryState>
        </div>
        <div className="mt-3">
          <MissingMigrationNote migration="0229" />
        </div>
      </Card>

      <Card title="Rückmeldungen">
        <div className="flex flex-wrap gap-2">
          <Button onClick={() => feedback.toast('Gespeichert.', 'success')}>Hinweis</Button>
          <Button onClick={() => feedback.toast('Kontakt gelöscht.', 'default', { label: 'Rückgängig', onClick: () => feedback.toast('Wiederhergestellt.', 'success') })}>
            Hinweis mit Aktion
          </Button>
          <Button onClick={() => feedback.toast('Nicht gespeichert: Keine Berechtigung', 'danger')}>Fehlerhinweis</Button>
          <Button
            onClick={() =>
              void feedback
                .confirm({ title: 'Rechnung löschen?', message: 'Der Entwurf RE-2026-0142 wird gelöscht.', confirmLabel: 'Löschen', variant: 'danger' })
                .then((ok) => feedback.toast(ok ? 'Gelöscht.' : 'Nichts geändert.'))
            }
          >
            Rückfrage
          </Button>
          <Button onClick={() => void feedback.alert({ title: 'Versendet', message: 'Die Rechnung ist unterwegs.', variant: 'success' })}>
            Mitteilung
          </Button>
          <Button
            onClick={() =>
              void feedback
                .prompt({
                  title: 'Ordner anlegen',
                  label: 'Name',
                  placeholder: 'z. B. Belege 2026',
                  validate: (v) => (v.trim() ? null : 'Bitte einen Namen angeben.'),
                })
                .then((v) => v !== null && feedback.toast(`Ordner „${v}“ angelegt.`, 'success'))
            }
          >
            Eingabe
          </Button>
        </div>
      </Card>
    </main>
  );
}
