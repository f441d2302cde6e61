import { describe, expect, it, vi } from 'vitest';
import { setReportSink } from './reportPort';
import { base64OfBytes, saveFile, type SaveFileDeps } from './saveFile';

const bytes = (n: number) => Uint8Array.from({ length: n }, (_, i) => (i * 7 + 3) & 0xff);

describe('saving a produced file', () => {
  // Sizes around the 32 768-byte chunk, which is not a multiple of three.
  it.each([0, 1, 2, 3, 32_767, 32_768, 32_769, 65_536, 100_001])('Base64 of %i bytes equals the whole-file encoding', (n) => {
    const b = bytes(n);
    expect(base64OfBytes(b)).toBe(Buffer.from(b).toString('base64'));
  });

  it('desktop: sends name and whole-file Base64 to datei_ablegen and answers the path', async () => {
    const invoke = vi.fn(async () => '/home/anna/Downloads/Rechnung (2).pdf');
    const deps = { desktop: () => true, invoke, setTimer: vi.fn() } as unknown as SaveFileDeps;
    const content = bytes(40_000);
    await expect(saveFile(content, 'Rechnung.pdf', 'application/pdf', deps)).resolves.toBe(
      '/home/anna/Downloads/Rechnung (2).pdf',
    );
    expect(invoke).toHaveBeenCalledWith('datei_ablegen', {
      name: 'Rechnung.pdf',
      inhaltBase64: Buffer.from(content).toString('base64'),
    });
  });

  it('browser: clicks a download link and revokes the object link after 60 s', async () => {
    const created = vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:velkor/1');
    const revoked = vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {});
    const clicked: HTMLAnchorElement[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this);
    });
    const timers: [() => void, number][] = [];
    const deps: SaveFileDeps = {
      desktop: () => false,
      invoke: vi.fn(),
      setTimer: (fn, ms) => timers.push([fn, ms]),
    };
    await expect(saveFile('a;b\r\n', 'bericht.csv', 'text/csv', deps)).resolves.toBeNull();
    expect(created).toHaveBeenCalledOnce();
    expect(clicked[0]?.download).toBe('bericht.csv');
    expect(timers.map(([, ms]) => ms)).toEqual([60_000]);
    expect(revoked).not.toHaveBeenCalled();
    timers[0]![0]();
    expect(revoked).toHaveBeenCalledWith('blob:velkor/1');
  });

  it('a refused save is reported with file name, size and where, then thrown on unchanged', async () => {
    const reports: unknown[][] = [];
    setReportSink((...args) => reports.push(args));
    const deps: SaveFileDeps = {
      desktop: () => true,
      invoke: async () => {
        throw new Error('Speichern fehlgeschlagen: Datenträger voll');
      },
      setTimer: vi.fn(),
    };
    await expect(saveFile(bytes(10), 'x.pdf', 'application/pdf', deps)).rejects.toThrow(
      'Speichern fehlgeschlagen: Datenträger voll',
    );
    expect(reports[0]?.slice(1)).toEqual(['download', { dateiname: 'x.pdf', bytes: 10, imProgramm: true }]);
    setReportSink(() => {});
  });
});
