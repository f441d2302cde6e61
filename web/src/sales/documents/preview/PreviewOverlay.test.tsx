// The preview of a draft against a stand-in backend: the sheets with the draft flag,
// the design panel re-drawing with the panel's own values, saving them on the document.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { FeedbackProvider } from '../../../shared/feedback/FeedbackProvider';
import type { DocumentRow } from '../documentRules';
import { nextZoom, PreviewOverlay } from './PreviewOverlay';
import type { PreviewResult } from './previewApi';

const h = vi.hoisted(() => ({ invoke: vi.fn(), update: vi.fn(), rpc: vi.fn() }));
vi.mock('../../../core/backend/clientRegistry', () => {
  const client = {
    functions: { invoke: h.invoke },
    rpc: h.rpc,
    from: () => ({ update: (patch: unknown) => ({ eq: (_c: string, id: string) => Promise.resolve(h.update(patch, id) ?? { data: null, error: null }) }) }),
  };
  return { clientForArea: () => client, clientForStorageKey: () => client, homeClient: () => client };
});
vi.mock('../../../core/frame/frameContext', () => ({ useFrame: () => ({ area: { id: 'a1', name: 'Hafen', created_at: '' }, desktop: false }) }));

const draft = { id: 'd1', doc_type: 'invoice', status: 'draft', number: null } as DocumentRow;

const answer = (over: Partial<PreviewResult> = {}): PreviewResult => ({
  seiten: ['iVBORw0KGgo=', 'iVBORw0KGgo='],
  breite_pt: 595.28,
  hoehe_pt: 841.89,
  entwurf: true,
  design: { baseSize: 11, font: 'sans' },
  basis: { baseSize: 11 },
  vorlage: 'klassik',
  akzent: '#6d28d9',
  ...over,
});

function show() {
  const onClose = vi.fn();
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <FeedbackProvider>
        <PreviewOverlay d={draft} onClose={onClose} />
      </FeedbackProvider>
    </QueryClientProvider>,
  );
  return onClose;
}

beforeEach(() => {
  h.invoke.mockReset();
  h.update.mockReset();
  h.invoke.mockResolvedValue({ data: answer(), error: null });
});

describe('the preview of a draft', () => {
  it('shows the pages with the draft flag and closes on Escape', async () => {
    const onClose = show();
    await screen.findByAltText('Seite 1 von 2');
    screen.getByAltText('Seite 2 von 2');
    expect(screen.getAllByText('Vorschau eines Entwurfs — noch nicht finalisiert')).toHaveLength(1);
    expect(h.invoke).toHaveBeenCalledWith('beleg-vorschau', { body: { document_id: 'd1' } });
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalled();
  });

  it("draws again with the panel's own values and saves them on the document", async () => {
    show();
    await screen.findByAltText('Seite 1 von 2');
    fireEvent.click(screen.getByRole('button', { name: 'Design' }));
    screen.getByText('Wirkt sofort in der Vorschau — und im heruntergeladenen PDF.');
    fireEvent.change(screen.getByLabelText('Grundschrift'), { target: { value: '12.5' } });
    await waitFor(() => expect(h.invoke).toHaveBeenLastCalledWith('beleg-vorschau', { body: { document_id: 'd1', design: { baseSize: 12.5 } } }));

    fireEvent.click(screen.getByRole('button', { name: 'Für diesen Beleg speichern' }));
    await screen.findByText('Design für diesen Beleg gespeichert.');
    expect(h.update).toHaveBeenCalledWith({ design: { baseSize: 12.5 } }, 'd1');

    fireEvent.click(screen.getByRole('button', { name: 'Auf Bereichs-Standard zurücksetzen' }));
    await waitFor(() => expect(h.invoke).toHaveBeenLastCalledWith('beleg-vorschau', { body: { document_id: 'd1', design: {} } }));
    fireEvent.click(screen.getByRole('button', { name: 'Design schließen' }));
    expect(screen.queryByText('Design dieses Belegs')).toBeNull();
  });

  it('shows a failed drawing with the server message', async () => {
    h.invoke.mockResolvedValue({ data: null, error: { message: 'Edge Function returned a non-2xx status code', context: new Response('{"error":"Diesen Beleg gibt es nicht mehr."}', { status: 422 }) } });
    show();
    await screen.findByText('Die Vorschau: nicht geladen.');
    screen.getByText('Diesen Beleg gibt es nicht mehr.');
  });
});

describe('zooming the preview', () => {
  it.each([
    [1, 1, 1.5],
    [1, -1, 0.75],
    [3, 1, 3], // the largest step stays
    [0.5, -1, 0.5],
    [1.2, 1, 1.5], // between steps: to the next one in that direction
    [1.2, -1, 1],
  ] as const)('from %s in direction %s → %s', (zoom, direction, next) => {
    expect(nextZoom(zoom, direction)).toBe(next);
  });
});
