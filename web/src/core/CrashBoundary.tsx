import { Component, type ErrorInfo, type ReactNode } from 'react';
import { isDesktop } from '../shared/desktop';
import { reportFailure } from '../shared/reportPort';
import { Button } from '../shared/ui/Button';

interface Props {
  /** Name of the guarded part, used when the trace names no component. */
  name: string;
  children: ReactNode;
}

interface State {
  error: Error | null;
  trace: string;
}

/** The error book's place: `absturz:` and the first capitalised component of the trace. */
export function crashPlace(componentStack: string | null | undefined): string {
  const m = /\bat ([A-Z][A-Za-z0-9_$]*)/.exec(componentStack ?? '');
  return `absturz:${m ? m[1] : 'unbekannt'}`;
}

/** What "Fehler kopieren" puts on the clipboard: the message and 8 lines of the trace. */
export function crashText(error: Error, componentStack: string): string {
  const lines = componentStack
    .split('\n')
    .map((l) => l.trim())
    .filter(Boolean)
    .slice(0, 8);
  return [error.message, ...lines].join('\n');
}

/** An error while drawing replaces the part with a calm page; the data is untouched. */
export class CrashBoundary extends Component<Props, State> {
  override state: State = { error: null, trace: '' };

  static getDerivedStateFromError(error: Error): Partial<State> {
    return { error };
  }

  override componentDidCatch(error: Error, info: ErrorInfo) {
    const trace = info.componentStack ?? '';
    this.setState({ trace });
    reportFailure(error, crashPlace(trace), { komponente: trace.slice(0, 500) || this.props.name });
  }

  override render() {
    const { error, trace } = this.state;
    if (!error) return this.props.children;
    const copy = () => void navigator.clipboard?.writeText(crashText(error, trace)).catch(() => {});
    return (
      <div role="alert" className="mx-auto my-10 max-w-xl rounded-vk border border-danger/40 bg-danger-soft p-5 text-sm">
        <h2 className="text-base font-semibold text-danger">Diese Ansicht ist abgestürzt.</h2>
        <p className="mt-2 text-fg">
          Deine Daten sind unberührt — der Fehler steckt in der Darstellung. Er ist bereits im Fehlerbuch vermerkt.
        </p>
        <div className="mt-4 flex flex-wrap gap-2">
          <Button variant="primary" onClick={() => window.location.reload()}>
            {isDesktop() ? 'Aktualisieren und neu starten' : 'Neu laden'}
          </Button>
          <Button onClick={copy}>Fehler kopieren</Button>
        </div>
      </div>
    );
  }
}
