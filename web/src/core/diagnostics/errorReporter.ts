// Sends errors to the installation's error book (`diagnose_melden`). One kind of error
// (same fingerprint) is sent at most once a minute and a page sends at most 20 reports
// in its life. Before sign-in only the sign-in pages' own places are sent, without an
// area. Reporting runs in the background; its own failures are swallowed.
import { fingerprint } from './fingerprint';
import { isPublicPlace } from './publicPlaces';
import { reportText } from './reportText';

export type ReportSource = 'web';

export interface DiagnoseReport {
  p_quelle: ReportSource;
  p_fingerabdruck: string;
  p_meldung: string;
  p_stapel: string | null;
  p_ort: string;
  p_kontext: Record<string, unknown>;
  p_fassung: string;
  p_workspace_id: string | null;
}

export interface ReporterDeps {
  /** Calls `diagnose_melden` through the active area's client. */
  send: (report: DiagnoseReport) => PromiseLike<unknown>;
  now: () => number;
  fassung: string;
  path: () => string;
  activeArea: () => string | null;
  /** Is somebody signed in? Without that, only the public places are reported. */
  signedIn: () => boolean;
}

export const kSameErrorPauseMs = 60_000;
export const kReportsPerPage = 20;

export class ErrorReporter {
  private lastSent = new Map<string, number>();
  private sentCount = 0;

  constructor(private readonly deps: ReporterDeps) {}

  /** Answers whether a report was sent off (for tests and logs; callers ignore it). */
  report(error: unknown, place: string, context: Record<string, unknown> = {}, source: ReportSource = 'web'): boolean {
    try {
      const signedIn = this.deps.signedIn();
      if (!signedIn && !isPublicPlace(place)) return false;
      const text = reportText(error);
      if (!text) return false;
      const fp = fingerprint(source, place, text.message);
      const now = this.deps.now();
      const last = this.lastSent.get(fp);
      if (last !== undefined && now - last < kSameErrorPauseMs) return false;
      if (this.sentCount >= kReportsPerPage) return false;
      this.lastSent.set(fp, now);
      this.sentCount++;
      const report: DiagnoseReport = {
        p_quelle: source,
        p_fingerabdruck: fp,
        p_meldung: text.message,
        p_stapel: text.stack,
        p_ort: place,
        p_kontext: { ...context, pfad: this.deps.path() },
        p_fassung: this.deps.fassung,
        p_workspace_id: signedIn ? this.deps.activeArea() : null,
      };
      Promise.resolve(this.deps.send(report)).then(
        () => {},
        () => {},
      );
      return true;
    } catch {
      return false;
    }
  }
}
