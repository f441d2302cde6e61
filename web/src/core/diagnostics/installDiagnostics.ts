// Starts error reporting for the page: the reporter behind the shared report port and
// the capture of uncaught errors. Runs before the first render.
import { reportFailure, setReportSink } from '../../shared/reportPort';
import { kFassung } from '../../shared/version';
import { activeAreaId } from '../activeArea';
import { isSignedIn } from '../auth/authState';
import { clientForArea } from '../backend/clientRegistry';
import { ErrorReporter } from './errorReporter';
import { installGlobalCapture } from './globalCapture';

export function installDiagnostics(): ErrorReporter {
  const reporter = new ErrorReporter({
    send: async (report) => {
      const { error } = await clientForArea(report.p_workspace_id).rpc('diagnose_melden', report);
      if (error) throw error;
    },
    now: () => Date.now(),
    fassung: kFassung,
    path: () => window.location.pathname,
    activeArea: activeAreaId,
    signedIn: isSignedIn,
  });
  setReportSink((error, place, context) => reporter.report(error, place, context));
  installGlobalCapture((error, place, context) => reportFailure(error, place, context));
  return reporter;
}
