// The letterhead card against stand-ins for the frame, the company row and the
// procedure: what is written when a field is left, and what a company letterhead shows.
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { fireEvent, render, screen } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { FeedbackProvider } from '../../../shared/feedback/FeedbackProvider';
import { LetterheadCard } from './LetterheadCard';

const h = vi.hoisted(() => ({ rpc: vi.fn(), area: {} as Record<string, unknown> }));
vi.mock('../../../core/backend/clientRegistry', () => ({ homeClient: () => ({ rpc: h.rpc }) }));
vi.mock('../../../core/frame/frameContext', () => ({ useFrame: () => ({ area: h.area }) }));
vi.mock('../../../core/company/settingsDraft', () => ({
  useCompanyRow: () => ({ data: { name: 'Werft GmbH', legal_form: 'gmbh', company: { city: 'Kiel', email: '' } } }),
}));

function show(area: Record<string, unknown>) {
  h.area = { id: 'a1', name: 'Hafen', created_at: '', unternehmen_id: 'u1', ...area };
  render(
    <QueryClientProvider client={new QueryClient()}>
      <FeedbackProvider>
        <LetterheadCard />
      </FeedbackProvider>
    </QueryClientProvider>,
  );
}

beforeEach(() => {
  h.rpc.mockReset();
  h.rpc.mockResolvedValue({ data: null, error: null });
});

describe('the letterhead of an area', () => {
  it('writes a left field only when it changed, and an emptied field drops its entry', () => {
    show({ beleg_ebene: 'bereich', beleg_absender: { name: 'Hafen Süd', city: 'Lübeck' } });
    const name = screen.getByLabelText('Firmenname');
    expect(screen.getByLabelText('Ort')).toHaveProperty('placeholder', 'vom Unternehmen: Kiel');
    expect(screen.getByLabelText('E-Mail')).toHaveProperty('placeholder', 'nicht hinterlegt');
    expect(name).toHaveProperty('placeholder', 'vom Unternehmen: Werft GmbH');

    fireEvent.blur(name);
    expect(h.rpc).not.toHaveBeenCalled();

    fireEvent.change(name, { target: { value: '' } });
    fireEvent.blur(name);
    expect(h.rpc).toHaveBeenCalledWith('einstellungen_speichern', { p_workspace_id: 'a1', p_bereich: { beleg_absender: { city: 'Lübeck' } } });
  });

  it("keeps the fields shut while the company's letterhead is used and warns about an unused area logo", () => {
    show({ beleg_ebene: 'unternehmen', bereich_logo: 'data:image/png;base64,AAAA', beleg_absender: { vat_id: 'DE123456789' } });
    expect(screen.getByLabelText('Firmenname')).toHaveProperty('disabled', true);
    screen.getByText(/Das Bereichslogo ist gespeichert/);
    screen.getByText('1 abweichend');
    expect(screen.getByLabelText('USt-IdNr.')).toHaveProperty('value', 'DE123456789');

    fireEvent.click(screen.getByRole('radio', { name: 'Eigener' }));
    expect(h.rpc).toHaveBeenCalledWith('einstellungen_speichern', { p_workspace_id: 'a1', p_bereich: { beleg_ebene: 'bereich' } });
  });
});
