// Shared code reports failures to the error book through this port; the core installs
// the real reporter at start. Until then (and in tests) reports go nowhere.

export type ReportSink = (error: unknown, place: string, context?: Record<string, unknown>) => void;

let sink: ReportSink = () => {};

export function setReportSink(next: ReportSink): void {
  sink = next;
}

/** Never throws and never waits: reporting must not disturb the caller. */
export function reportFailure(error: unknown, place: string, context?: Record<string, unknown>): void {
  try {
    sink(error, place, context);
  } catch {
    // a broken reporter is not the caller's problem
  }
}
