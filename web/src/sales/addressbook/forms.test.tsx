// The two forms against a stand-in for the backend calls: what the person sees while
// typing (new firm, duplicate e-mail, VAT verdict) and what is sent or refused.
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { AreaRow } from '@/core/company/rows';
import { FeedbackProvider } from '@/shared/feedback/FeedbackProvider';
import { CompanyForm } from './CompanyForm';
import { ContactForm } from './ContactForm';
import type { ContactRow } from './addressRules';

const api = vi.hoisted(() => ({ saveContact: vi.fn(), saveCompany: vi.fn() }));
vi.mock('./addressBookApi', () => ({
  saveContact: api.saveContact,
  saveCompany: api.saveCompany,
  useCompanyPicker: () => ({ data: [{ id: 'f1', name: 'Muster GmbH' }] }),
  useContactRelations: () => ({ data: undefined }),
}));

const area = { id: 'a1', name: 'Hafen', created_at: '', unternehmen_id: 'u1' } as AreaRow;
const anna = { id: 'c1', first_name: 'Anna', last_name: 'Alt', email: 'anna@werft.de' } as ContactRow;

beforeEach(() => {
  api.saveContact.mockReset();
  api.saveCompany.mockReset();
});

function contactForm() {
  const onSaved = vi.fn();
  render(
    <FeedbackProvider>
      <ContactForm area={area} contact={null} all={[anna]} onSaved={onSaved} onClose={() => {}} openThing={() => {}} />
    </FeedbackProvider>,
  );
  return onSaved;
}

describe('the contact form', () => {
  it('says when the firm text makes a new firm, warns about a known e-mail, and saves anyway', async () => {
    const onSaved = contactForm();
    const firm = screen.getByLabelText('Firma');
    fireEvent.change(firm, { target: { value: ' muster gmbh ' } });
    expect(screen.queryByText(/als neue Firma angelegt/)).toBeNull();
    fireEvent.change(firm, { target: { value: 'Neue Werft KG' } });
    screen.getByText('„Neue Werft KG“ wird beim Speichern als neue Firma angelegt.');

    fireEvent.change(screen.getByLabelText('E-Mail'), { target: { value: ' ANNA@werft.de' } });
    screen.getByText('Diese E-Mail gehört schon zu „Anna Alt“. Womöglich eine Dublette.');

    api.saveContact.mockResolvedValue('c2');
    fireEvent.click(screen.getByRole('button', { name: 'Speichern' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith('c2'));
    expect(api.saveContact.mock.calls[0]![1]).toMatchObject({ id: null, companyText: 'Neue Werft KG' });
  });

  it('shows a failed save under the form and stays open', async () => {
    const onSaved = contactForm();
    api.saveContact.mockRejectedValue({ code: '42501', message: 'Neue Firmen darfst du in diesem Bereich nicht anlegen.' });
    fireEvent.click(screen.getByRole('button', { name: 'Speichern' }));
    await screen.findByText('Neue Firmen darfst du in diesem Bereich nicht anlegen.');
    expect(onSaved).not.toHaveBeenCalled();
  });
});

describe('the company form', () => {
  function companyForm() {
    const onSaved = vi.fn();
    render(
      <FeedbackProvider>
        <CompanyForm area={area} company={null} onSaved={onSaved} onBack={() => {}} />
      </FeedbackProvider>,
    );
    return onSaved;
  }

  it('asks for a name', () => {
    companyForm();
    fireEvent.click(screen.getByRole('button', { name: 'Speichern' }));
    screen.getByText('Bitte einen Firmennamen angeben.');
    expect(api.saveCompany).not.toHaveBeenCalled();
  });

  it('refuses a red VAT verdict with its text, and saves an amber one', async () => {
    const onSaved = companyForm();
    fireEvent.change(screen.getByLabelText('Firmenname'), { target: { value: 'Muster GmbH' } });
    fireEvent.change(screen.getByLabelText('USt-IdNr.'), { target: { value: 'GR123456789' } });
    const hint = 'Griechenland verwendet in der USt-IdNr. das Präfix "EL", nicht "GR". Richtig wäre "EL123456789" — bitte so eintragen.';
    expect(screen.getAllByText(hint)).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Speichern' }));
    // Under the field and as the error toast.
    await waitFor(() => expect(screen.getAllByText(hint)).toHaveLength(2));
    expect(api.saveCompany).not.toHaveBeenCalled();

    // A French key with letters has no check-digit procedure: amber, and it may be saved.
    fireEvent.change(screen.getByLabelText('USt-IdNr.'), { target: { value: 'FR AB 123456789' } });
    screen.getByText(/Ein Prüfziffernverfahren ist für diese Form hier nicht hinterlegt/);
    fireEvent.change(screen.getByLabelText('Leitweg-ID / Käuferreferenz'), { target: { value: '04011000-1234512345-06' } });
    api.saveCompany.mockResolvedValue('f9');
    fireEvent.click(screen.getByRole('button', { name: 'Speichern' }));
    await waitFor(() => expect(onSaved).toHaveBeenCalledWith('f9'));
    expect(api.saveCompany.mock.calls[0]![1]).toMatchObject({ leitweg_id: '04011000-1234512345-06' });
    await screen.findByText('Firma gespeichert.');
  });
});
