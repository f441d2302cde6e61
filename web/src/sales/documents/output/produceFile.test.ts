import { describe, expect, it, vi } from 'vitest';
import { outputFileName, outputOffer, kNoEInvoice } from './outputRules';
import { produceFile, type OutputDocument, type ProduceDeps } from './produceFile';

describe('what a document offers', () => {
  it.each([
    ['invoice', 'finalized', 'PDF (ZUGFeRD)', true],
    ['credit_note', 'finalized', 'PDF (ZUGFeRD)', true],
    ['cancellation', 'finalized', 'PDF (ZUGFeRD)', true],
    ['invoice', 'draft', 'PDF', false],
    ['quote', 'finalized', 'PDF', false],
    ['delivery_note', 'finalized', 'PDF', false],
    ['werkvertrag', 'finalized', 'PDF', false],
  ])('%s (%s): %s, XML %s', (kind, status, label, xml) => {
    expect(outputOffer(kind, status)).toEqual({ pdfLabel: label, xml });
  });

  it.each([
    ['pdf', 'RE-2025-0001', 'RE-2025-0001.pdf'],
    ['xml', ' RE-2025-0001 ', 'RE-2025-0001.xml'],
    ['pdf', null, 'Entwurf.pdf'],
    ['pdf', '  ', 'Entwurf.pdf'],
    ['pdf', 'AB/2025/7', 'AB-2025-7.pdf'],
  ] as const)('%s of %j is named %s', (format, number, name) => {
    expect(outputFileName(format, number)).toBe(name);
  });
});

const invoice: OutputDocument = { id: 'd1', doc_type: 'invoice', status: 'finalized', number: 'RE-2025-0007' };

function fakes(over: Partial<ProduceDeps> = {}) {
  const deps: ProduceDeps = {
    render: vi.fn(async (format) => (format === 'pdf' ? new Blob(['%PDF'], { type: 'application/pdf' }) : '<rsm:CrossIndustryInvoice/>')),
    save: vi.fn(async () => '/home/anna/Downloads/RE-2025-0007.pdf'),
    archive: vi.fn(async () => {}),
    report: vi.fn(),
    log: vi.fn(),
    desktop: true,
    ...over,
  };
  return deps;
}

describe('producing a file', () => {
  it('saves the rendered PDF under its number and then archives it with the document', async () => {
    const deps = fakes();
    const out = await produceFile(invoice, 'pdf', deps);
    expect(out).toEqual({ name: 'RE-2025-0007.pdf', path: '/home/anna/Downloads/RE-2025-0007.pdf' });
    expect(deps.save).toHaveBeenCalledWith(expect.any(Blob), 'RE-2025-0007.pdf', 'application/pdf');
    expect(deps.archive).toHaveBeenCalledWith(expect.any(Blob), 'RE-2025-0007.pdf');
    expect(vi.mocked(deps.save).mock.invocationCallOrder[0]).toBeLessThan(vi.mocked(deps.archive).mock.invocationCallOrder[0]!);
  });

  it('archives the XML text as a file', async () => {
    const deps = fakes({ save: vi.fn(async () => null) });
    await produceFile(invoice, 'xml', deps);
    const [file, name] = vi.mocked(deps.archive).mock.calls[0]!;
    expect(name).toBe('RE-2025-0007.xml');
    expect(file.type).toBe('application/xml');
    expect(file.size).toBe('<rsm:CrossIndustryInvoice/>'.length);
  });

  it('only logs a failed archive: the person has the file', async () => {
    const deps = fakes({ archive: vi.fn(async () => Promise.reject(new Error('Speicher voll'))) });
    await expect(produceFile(invoice, 'pdf', deps)).resolves.toMatchObject({ name: 'RE-2025-0007.pdf' });
    expect(deps.log).toHaveBeenCalledWith('RE-2025-0007.pdf nicht am Beleg abgelegt', expect.any(Error));
    expect(deps.report).not.toHaveBeenCalled();
  });

  it('never archives a draft', async () => {
    const deps = fakes();
    await produceFile({ ...invoice, status: 'draft', number: null }, 'pdf', deps);
    expect(deps.save).toHaveBeenCalledWith(expect.any(Blob), 'Entwurf.pdf', 'application/pdf');
    expect(deps.archive).not.toHaveBeenCalled();
  });

  it.each([
    ['rendering', { render: vi.fn(async () => Promise.reject(new Error('Beleg nicht gefunden.'))) }, 'Beleg nicht gefunden.'],
    ['saving', { save: vi.fn(async () => Promise.reject(new Error('Kein Platz im Download-Ordner.'))) }, 'Kein Platz im Download-Ordner.'],
  ])('a failure while %s reaches the caller and the error book, nothing is archived', async (_step, over, message) => {
    const deps = fakes(over as Partial<ProduceDeps>);
    await expect(produceFile(invoice, 'pdf', deps)).rejects.toThrow(message);
    expect(deps.report).toHaveBeenCalledWith(expect.any(Error), 'beleg/pdf', { art: 'invoice', status: 'finalized', imProgramm: true });
    expect(deps.archive).not.toHaveBeenCalled();
  });

  it('refuses the XML of a kind that is no tax document without asking the server', async () => {
    const deps = fakes({ desktop: false });
    await expect(produceFile({ ...invoice, doc_type: 'quote' }, 'xml', deps)).rejects.toThrow(kNoEInvoice);
    expect(deps.render).not.toHaveBeenCalled();
    expect(deps.report).toHaveBeenCalledWith(expect.any(Error), 'beleg/xml', { art: 'quote', status: 'finalized', imProgramm: false });
  });
});
