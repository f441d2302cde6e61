// Where the company folder is: found by the program's search or by any path inside it
// pasted by the person (desktop program), or picked with the browser's directory
// picker. Shown while no folder is set (or, in a browser, while it is not permitted).
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { FolderSearch } from 'lucide-react';
import { useState } from 'react';
import { errorMessage } from '../shared/backendError';
import { folderAccess } from '../shared/desktop';
import { Button } from '../shared/ui/Button';
import { Card } from '../shared/ui/Card';
import { Input } from '../shared/ui/Input';
import { ErrorLine } from './ErrorLine';
import { folderCommands } from './folderCommands';
import { invalidateFolderQueries, useBrowserFolderChoice, useSetRoot } from './folderQueries';

/** The browser's directory handle; by default the page's own (browser/browserFolder). */
export interface BrowserFolderChoice {
  /** Name of the remembered folder that still needs the read permission. */
  remembered?: string | null;
  pick(): Promise<void>;
  permit(): Promise<void>;
}

export interface FolderChoiceProps {
  browser?: BrowserFolderChoice;
}

const kIntro =
  'Einmal einstellen, danach nie wieder. Erkannt wird er nicht am Namen, sondern daran, dass START-HIER.md, 00-ZENTRALE und 40-SHOPS darin liegen — umbenennen bricht also nichts.';

export function FolderChoice({ browser: given }: FolderChoiceProps) {
  const access = folderAccess();
  const own = useBrowserFolderChoice();
  const browser = given ?? own;
  if (access === 'keine') return <NoPicker />;
  if (access === 'browser' && browser?.remembered) return <PermitRemembered browser={browser} name={browser.remembered} />;
  return access === 'desktop' ? <DesktopChoice /> : <BrowserPick browser={browser} />;
}

function LocalNote() {
  return (
    <p className="mt-4 text-xs text-fg-muted">
      Der Ort gilt nur für dieses Gerät. Er wird nicht an die anderen übertragen und nicht in der gemeinsamen Datenbank
      gespeichert — jede und jeder stellt ihn einmal ein.
    </p>
  );
}

function DangerText({ error }: { error: unknown }) {
  return (
    <p role="alert" className="mt-3 text-sm text-danger">
      {errorMessage(error)}
    </p>
  );
}

function NoPicker() {
  return (
    <Card title="Dieser Browser kann den Ordner nicht öffnen">
      <p className="text-sm text-fg">
        Dafür braucht es einen Browser auf Chromium-Basis (Chrome, Edge, Opera, Brave, Vivaldi). Safari und Firefox können
        das nicht. Unter Windows geht es auch ganz ohne Browser mit dem installierten Programm.
      </p>
    </Card>
  );
}

function useBrowserAction(run: () => Promise<void>) {
  const client = useQueryClient();
  return useMutation({ mutationFn: run, onSuccess: () => invalidateFolderQueries(client) });
}

function PermitRemembered({ browser, name }: { browser: BrowserFolderChoice; name: string }) {
  const permit = useBrowserAction(() => browser.permit());
  return (
    <>
      <Card title="Kurz bestätigen, dann geht es weiter">
        <p className="text-sm text-fg">
          Der Ordner {name} ist gemerkt. Chrome fragt aus Sicherheitsgründen nach jedem Neustart noch einmal nach, ob die
          Seite ihn lesen darf.
        </p>
        <Button className="mt-3" variant="primary" onClick={() => permit.mutate()} disabled={permit.isPending}>
          Ordner freigeben
        </Button>
      </Card>
      {permit.error ? <DangerText error={permit.error} /> : null}
    </>
  );
}

function BrowserPick({ browser }: { browser?: BrowserFolderChoice }) {
  const pick = useBrowserAction(() => (browser ? browser.pick() : Promise.resolve()));
  return (
    <>
      <Card title="Wo liegt euer TAM-Ordner?">
        <p className="text-sm text-fg">{kIntro}</p>
        <Button className="mt-3" variant="primary" onClick={() => pick.mutate()} disabled={pick.isPending || !browser}>
          TAM-Ordner auswählen
        </Button>
        <p className="mt-2 text-sm text-fg-muted">Wähle den Ordner, in dem START-HIER.md liegt.</p>
        <LocalNote />
      </Card>
      {pick.error ? <DangerText error={pick.error} /> : null}
    </>
  );
}

function DesktopChoice() {
  const [path, setPath] = useState('');
  const search = useMutation({ mutationFn: folderCommands.search, retry: false });
  const setRoot = useSetRoot();
  const trimmed = path.trim();
  return (
    <>
      <Card title="Wo liegt euer TAM-Ordner?">
        <p className="text-sm text-fg">{kIntro}</p>
        <Button className="mt-3" variant="primary" onClick={() => search.mutate()} disabled={search.isPending}>
          <FolderSearch size={16} aria-hidden />
          Auf diesem Rechner suchen
        </Button>
        <div className="mt-3 flex flex-col gap-2">
          {search.error ? <ErrorLine what="Die Ordnersuche" error={search.error} /> : null}
          {search.data && search.data.length === 0 ? (
            <p className="text-sm text-fg-muted">
              Nichts gefunden. Das ist kein Fehler — wer seinem Drive-Ordner einen eigenen Namen gegeben hat, wird von der
              Suche nicht erfasst. Dann unten den Pfad einfügen.
            </p>
          ) : null}
          {search.data?.map((c) => (
            <Button
              key={c.pfad}
              className="h-auto flex-col items-start whitespace-normal py-2 text-left"
              onClick={() => setRoot.mutate(c.pfad)}
              disabled={setRoot.isPending}
            >
              <span className="break-all">{c.pfad}</span>
              <span className="text-xs font-normal text-fg-muted">erkannt über {c.erkannt_ueber}</span>
            </Button>
          ))}
        </div>
        <h3 className="mt-5 text-sm font-semibold text-fg">Oder einen Pfad einfügen</h3>
        <p className="mt-1 text-sm text-fg-muted">
          Irgendeine Datei aus dem Ordner genügt: im Datei-Explorer mit „Als Pfad kopieren“ kopieren und hier einfügen.
        </p>
        <form
          className="mt-2 flex gap-2"
          onSubmit={(e) => {
            e.preventDefault();
            if (trimmed) setRoot.mutate(trimmed);
          }}
        >
          <Input
            aria-label="Pfad zum TAM-Ordner"
            spellCheck={false}
            placeholder="/home/du/GoogleDrive/Meine Ablage/TAM/40-SHOPS/preise.csv"
            value={path}
            onChange={(e) => setPath(e.target.value)}
          />
          <Button type="submit" disabled={!trimmed || setRoot.isPending}>
            Übernehmen
          </Button>
        </form>
        <LocalNote />
      </Card>
      {setRoot.error ? <DangerText error={setRoot.error} /> : null}
    </>
  );
}
