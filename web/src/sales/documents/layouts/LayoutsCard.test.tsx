// The layout settings against a stand-in backend: the dot of kinds with an own layout
// at the level in force, saving a kind's layout, and the reset that saves an empty one.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { FeedbackProvider } from '../../../shared/feedback/FeedbackProvider';
import { LayoutsCard } from './LayoutsCard';
import type { LayoutRow } from './layoutRules';

const h = vi.hoisted(() => ({ rows: [] as unknown[], rpc: vi.fn(), invoke: vi.fn(), area: {} as Record<string, unknown> }));
vi.mock('../../../core/backend/clientRegistry', () => {
  // A thenable query: every filter answers itself, awaiting gives the table's rows.
  const query = (table: string) => {
    const q: Record<string, unknown> = {};
    for (const m of ['select', 'eq', 'order', 'is', 'range']) q[m] = () => q;
    q.then = (ok: (r: unknown) => unknown) => Promise.resolve({ data: table === 'document_layouts' ? h.rows : [], error: null }).then(ok);
    return q;
  };
  const client = { from: query, rpc: h.rpc, functions: { invoke: h.invoke } };
  return { clientForArea: () => client };
});
vi.mock('../../../core/frame/frameContext', () => ({ useFrame: () => ({ area: h.area }) }));
vi.mock('../../../shared/liveRefresh', () => ({ useLiveRefresh: () => {} }));

const row = (over: Partial<LayoutRow>): LayoutRow => ({ id: 'l', workspace_id: 'a1', unternehmen_id: 'u1', doc_type: 'invoice', design: {}, ebene: 'unternehmen', updated_at: '', ...over });

function show(area: Record<string, unknown> = {}) {
  h.area = { id: 'a1', name: 'Hafen', created_at: '', unternehmen_id: 'u1', ...area };
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <FeedbackProvider>
        <LayoutsCard />
      </FeedbackProvider>
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  h.rows = [row({ design: { baseSize: 12 } }), row({ doc_type: 'quote', ebene: 'bereich', design: { font: 'serif' } })];
  h.rpc.mockReset();
  h.rpc.mockResolvedValue({ data: {}, error: null });
  h.invoke.mockReset();
  h.invoke.mockResolvedValue({ data: { seiten: ['iVBORw0KGgo='], breite_pt: 595.28, hoehe_pt: 841.89, entwurf: true, design: {}, basis: {}, vorlage: 'modern', akzent: '#6d28d9' }, error: null });
});

const tab = (name: string) => screen.getByRole('tab', { name: new RegExp(`^${name}`) });

describe('the document layouts', () => {
  it('marks kinds with an own layout at the level in force and resets one to the standard', async () => {
    show();
    await waitFor(() => expect(within(tab('Rechnung')).queryByLabelText('eigenes Layout')).not.toBeNull());
    expect(within(tab('Angebot')).queryByLabelText('eigenes Layout')).toBeNull();
    await screen.findByAltText('Muster Rechnung');
    expect(h.invoke).toHaveBeenCalledWith('beleg-vorschau', { body: { workspace_id: 'a1', doc_type: 'invoice', design: { baseSize: 12 }, muster: true } });

    fireEvent.click(screen.getByRole('button', { name: 'Auf Bereichs-Standard zurücksetzen' }));
    await screen.findByText('Dieser Dokumenttyp nutzt danach wieder das Standard-Design des Bereichs. Bereits ausgestellte Belege bleiben unverändert.');
    fireEvent.click(screen.getByRole('button', { name: 'Zurücksetzen' }));
    await screen.findByText('Auf Bereichs-Standard zurückgesetzt.');
    expect(h.rpc).toHaveBeenCalledWith('dokument_layout_speichern', { p_workspace_id: 'a1', p_doc_type: 'invoice', p_design: {} });
  });

  it("with the area's own letterhead uses the area's rows and saves the edited layout", async () => {
    show({ beleg_ebene: 'bereich' });
    await waitFor(() => expect(within(tab('Angebot')).queryByLabelText('eigenes Layout')).not.toBeNull());
    expect(within(tab('Rechnung')).queryByLabelText('eigenes Layout')).toBeNull();
    fireEvent.click(tab('Angebot'));
    fireEvent.click(within(screen.getByRole('radiogroup', { name: 'Empfänger-Block' })).getByRole('radio', { name: 'rechts' }));
    fireEvent.click(screen.getByRole('button', { name: 'Layout für Angebot speichern' }));
    await screen.findByText('Layout für Angebot gespeichert.');
    expect(h.rpc).toHaveBeenCalledWith('dokument_layout_speichern', { p_workspace_id: 'a1', p_doc_type: 'quote', p_design: { font: 'serif', recipientPos: 'right' } });
  });

  it('says when the area belongs to no company', () => {
    show({ unternehmen_id: null });
    screen.getByText('Dieser Bereich hängt an keinem Unternehmen.');
  });
});
