// The error book keeps one entry per kind of error. Two reports are the same kind when
// source, place and their text agree once the changing parts are blanked out: ids,
// date-times, numbers and quoted values.

const kUuid = /[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/gi;
// A calendar day followed by "T" or a blank and a time, with optional seconds,
// fraction and zone. A day without a time is not a date-time: its numbers become <n>.
const kDateTime = /\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}(?::\d{2}(?:[.,]\d+)?)?(?:Z|[+-]\d{2}(?::?\d{2})?)?/g;
// Every run of digits, also inside words ("Zeile12"), so counters in identifiers merge.
const kNumber = /\d+/g;
const kDoubleQuoted = /"[^"\n]{0,80}"/g;
const kSingleQuoted = /'[^'\n]{0,80}'/g;

export const kFingerprintLength = 160;

/** The text with its changing parts blanked out. */
export function normaliseErrorText(text: string): string {
  return text
    .replace(kUuid, '<id>')
    .replace(kDateTime, '<zeit>')
    .replace(kNumber, '<n>')
    .replace(kDoubleQuoted, '"…"')
    .replace(kSingleQuoted, "'…'");
}

/** source|place|text, trimmed, at most 160 characters. */
export function fingerprint(source: string, place: string, text: string): string {
  return `${source}|${place}|${normaliseErrorText(text)}`.trim().slice(0, kFingerprintLength);
}
