// Report CSV as it opens in Excel: UTF-8 with a byte-order mark, every cell in double
// quotes (inner quotes doubled), ";" between cells, CR LF between rows. Amounts are
// euros with a decimal comma. DATEV and auditor files follow their own writers.
import { formatEdit, type Cents } from './money';

export const kCsvType = 'text/csv;charset=utf-8';

export type CsvCell = string | number | null | undefined;

function cell(value: CsvCell): string {
  const text = value === null || value === undefined ? '' : String(value);
  return `"${text.replace(/"/g, '""')}"`;
}

export function csvText(rows: readonly (readonly CsvCell[])[]): string {
  return '\uFEFF' + rows.map((r) => r.map(cell).join(';')).join('\r\n') + '\r\n';
}

/** An amount cell: "1234,56". */
export function csvAmount(value: Cents | null | undefined): string {
  return value === null || value === undefined ? '' : formatEdit(value);
}

export function csvBlob(rows: readonly (readonly CsvCell[])[]): Blob {
  return new Blob([csvText(rows)], { type: kCsvType });
}
