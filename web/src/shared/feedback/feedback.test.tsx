import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { escapeDepth, pushEscape } from './escapeStack';
import { useFeedback } from './feedbackContext';
import { FeedbackProvider } from './FeedbackProvider';
import type { Feedback } from './feedbackTypes';

// Renders the provider and hands out its feedback object.
function setup(): Feedback {
  let feedback: Feedback | null = null;
  function Grab() {
    feedback = useFeedback();
    return null;
  }
  render(
    <FeedbackProvider>
      <Grab />
    </FeedbackProvider>,
  );
  return feedback!;
}

const press = (key: string, target: Element = document.activeElement ?? document.body) =>
  act(() => {
    fireEvent.keyDown(target, { key });
  });

const toastTexts = () => [...document.querySelectorAll('[data-kind] p')].map((p) => p.textContent);

afterEach(() => {
  vi.useRealTimers();
});

describe('toasts', () => {
  it('stack newest on top and close after 4 s, or 8 s with an action', () => {
    vi.useFakeTimers();
    const f = setup();
    act(() => f.toast('Gespeichert.', 'success'));
    act(() => f.toast('Gelöscht.', 'default', { label: 'Rückgängig', onClick: () => {} }));
    act(() => f.toast('Nicht gespeichert: Netz weg', 'danger'));
    expect(toastTexts()).toEqual(['Nicht gespeichert: Netz weg', 'Gelöscht.', 'Gespeichert.']);
    expect(screen.getByRole('alert').dataset.kind).toBe('danger');

    act(() => vi.advanceTimersByTime(3999));
    expect(toastTexts()).toHaveLength(3);
    act(() => vi.advanceTimersByTime(1));
    expect(toastTexts()).toEqual(['Gelöscht.']);
    act(() => vi.advanceTimersByTime(3999));
    expect(toastTexts()).toEqual(['Gelöscht.']);
    act(() => vi.advanceTimersByTime(1));
    expect(toastTexts()).toEqual([]);
  });

  it('an action runs its callback and closes the toast', () => {
    vi.useFakeTimers();
    const f = setup();
    const undo = vi.fn();
    act(() => f.toast('Kontakt gelöscht.', 'default', { label: 'Rückgängig', onClick: undo }));
    fireEvent.click(screen.getByRole('button', { name: 'Rückgängig' }));
    expect(undo).toHaveBeenCalledOnce();
    expect(toastTexts()).toEqual([]);
  });
});

describe('dialogs', () => {
  it.each([
    ['Enter', true],
    ['Escape', false],
  ])('confirm: default buttons "OK" and "Abbrechen"; %s answers %s', async (key, answer) => {
    const f = setup();
    let result: Promise<boolean> = Promise.resolve(!answer);
    act(() => {
      result = f.confirm({ title: 'Rechnung löschen?', message: 'Das lässt sich nicht rückgängig machen.', variant: 'danger' });
    });
    expect(screen.getByRole('dialog')).toHaveProperty('dataset.variant', 'danger');
    expect(screen.getByRole('button', { name: 'OK' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Abbrechen' })).toBeTruthy();
    press(key, screen.getByRole('dialog'));
    await expect(result).resolves.toBe(answer);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('alert: default button "Verstanden"; own labels win', async () => {
    const f = setup();
    let done: Promise<void> = Promise.resolve();
    act(() => {
      done = f.alert({ title: 'Gesendet' });
    });
    fireEvent.click(screen.getByRole('button', { name: 'Verstanden' }));
    await done;
    act(() => {
      void f.confirm({ title: 'Weiter?', confirmLabel: 'Ja, senden', cancelLabel: 'Nein' });
    });
    expect(screen.getByRole('button', { name: 'Ja, senden' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Nein' })).toBeTruthy();
  });

  it('prompt: validation text stays under the field until the value is valid; "Übernehmen" answers the text', async () => {
    const f = setup();
    let result: Promise<string | null> = Promise.resolve(null);
    act(() => {
      result = f.prompt({
        title: 'Ordner anlegen',
        label: 'Name',
        defaultValue: '',
        validate: (v) => (v.trim() ? null : 'Bitte einen Namen angeben.'),
      });
    });
    const field = screen.getByLabelText('Name');
    press('Enter', field);
    expect(screen.getByRole('alert').textContent).toBe('Bitte einen Namen angeben.');
    expect(screen.getByRole('dialog')).toBeTruthy();
    fireEvent.change(field, { target: { value: 'Belege 2026' } });
    fireEvent.click(screen.getByRole('button', { name: 'Übernehmen' }));
    await expect(result).resolves.toBe('Belege 2026');
  });

  it('prompt: Enter in a multi-line field does not confirm; Escape answers null; password hides input', async () => {
    const f = setup();
    let result: Promise<string | null> = Promise.resolve('x');
    act(() => {
      result = f.prompt({ title: 'Notiz', label: 'Text', multiline: true, defaultValue: 'a' });
    });
    press('Enter', screen.getByLabelText('Text'));
    expect(screen.getByRole('dialog')).toBeTruthy();
    press('Escape');
    await expect(result).resolves.toBeNull();

    act(() => {
      void f.prompt({ title: 'Tresor öffnen', label: 'Master-Passwort', type: 'password' });
    });
    expect(screen.getByLabelText('Master-Passwort').getAttribute('type')).toBe('password');
  });

  it('one dialog at a time: a second request waits for the first answer', async () => {
    const f = setup();
    let first: Promise<boolean> = Promise.resolve(false);
    let second: Promise<boolean> = Promise.resolve(false);
    act(() => {
      first = f.confirm({ title: 'Erste Frage' });
      second = f.confirm({ title: 'Zweite Frage' });
    });
    expect(screen.getAllByRole('dialog')).toHaveLength(1);
    expect(screen.getByRole('dialog').textContent).toContain('Erste Frage');
    fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    await expect(first).resolves.toBe(true);
    expect(screen.getByRole('dialog').textContent).toContain('Zweite Frage');
    press('Escape');
    await expect(second).resolves.toBe(false);
  });
});

describe('escape stack', () => {
  it('Escape runs only the most recent handler: the dialog over an editor closes first', async () => {
    const f = setup();
    const closeEditor = vi.fn();
    const removeEditor = pushEscape(closeEditor);
    let answer: Promise<boolean> = Promise.resolve(true);
    act(() => {
      answer = f.confirm({ title: 'Änderungen verwerfen?' });
    });
    expect(escapeDepth()).toBe(2);
    press('Escape');
    await expect(answer).resolves.toBe(false);
    expect(closeEditor).not.toHaveBeenCalled();
    press('Escape');
    expect(closeEditor).toHaveBeenCalledOnce();
    removeEditor();
    press('Escape');
    expect(closeEditor).toHaveBeenCalledOnce();
    expect(escapeDepth()).toBe(0);
  });
});
