// What the tax reports read: report_ustva and report_euer of the area, strictly read,
// and their CSV files from the server function steuer-csv.
import { useQuery } from '@tanstack/react-query';
import type { AreaRow } from '@/core/company/rows';
import { clientForArea } from '@/core/backend/clientRegistry';
import { dataOrThrow } from '@/shared/backendError';
import { kCsvType } from '@/shared/csv';
import { saveFile } from '@/shared/saveFile';
import { callServerFunction } from '@/shared/serverFunction';
import { readEuer, readUstva } from './strictRead';

export function useUstva(area: AreaRow, from: string, to: string) {
  return useQuery({
    queryKey: ['steuer', area.id, 'ustva', from, to],
    queryFn: async () => readUstva(dataOrThrow(await clientForArea(area.id).rpc('report_ustva', { p_workspace_id: area.id, p_from: from, p_to: to }))),
  });
}

export function useEuer(area: AreaRow, year: number) {
  return useQuery({
    queryKey: ['steuer', area.id, 'euer', year],
    queryFn: async () => readEuer(dataOrThrow(await clientForArea(area.id).rpc('report_euer', { p_workspace_id: area.id, p_year: year }))),
  });
}

/** Fetches a report's CSV from the server and hands it to the save routine. */
export async function saveTaxCsv(area: AreaRow, body: Record<string, unknown>, name: string): Promise<void> {
  const file = await callServerFunction<unknown>(clientForArea(area.id), 'steuer-csv', { p_workspace_id: area.id, ...body }, 'Die CSV-Datei ließ sich nicht erzeugen.');
  if (typeof file !== 'string' && !(file instanceof Blob)) throw new Error('Der Server hat keine CSV-Datei geliefert.');
  // Text answers arrive decoded, and decoding drops the byte-order mark that the report
  // CSVs carry for the spreadsheet; it goes back on. The ZM upload file has none.
  const bom = typeof file === 'string' && body.p_bericht !== 'zm' && !file.startsWith('\uFEFF') ? '\uFEFF' : '';
  await saveFile(typeof file === 'string' ? bom + file : file, name, kCsvType);
}
