import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { DateInput } from './DateInput';

function field(value: string | null, allowEmpty = true) {
  const onCommit = vi.fn();
  render(<DateInput id="tag" aria-label="Tag" value={value} onCommit={onCommit} allowEmpty={allowEmpty} />);
  const input = screen.getByLabelText('Tag') as HTMLInputElement;
  const type = (text: string, leave: 'blur' | 'enter' = 'blur') => {
    input.focus();
    fireEvent.change(input, { target: { value: text } });
    if (leave === 'enter') fireEvent.keyDown(input, { key: 'Enter' });
    else fireEvent.blur(input);
  };
  return { input, onCommit, type };
}

describe('DateInput', () => {
  it('shows the stored day as TT.MM.JJJJ and hands back a typed one as a civil day', () => {
    const { input, onCommit, type } = field('2026-03-09');
    expect(input.value).toBe('09.03.2026');
    type('31.12.2026');
    expect(onCommit).toHaveBeenCalledWith('2026-12-31');
    expect(input.value).toBe('31.12.2026');
  });

  it('takes the text on Enter as well, and reports nothing when the day did not change', () => {
    const { onCommit, type } = field('2026-03-09');
    type('9.3.2026', 'enter');
    expect(onCommit).not.toHaveBeenCalled();
    type('29.02.2028', 'enter');
    expect(onCommit).toHaveBeenCalledWith('2028-02-29');
  });

  it.each(['29.02.2026', '12/31/2026', '31.12.26', 'Montag'])('refuses "%s", keeps the previous day and says why', (text) => {
    const { input, onCommit, type } = field('2026-03-09');
    type(text);
    expect(onCommit).not.toHaveBeenCalled();
    expect(input.value).toBe('09.03.2026');
    expect(input.getAttribute('aria-invalid')).toBe('true');
    expect(screen.getByRole('alert').textContent).toBe(`„${text}“ ist kein gültiges Datum — bitte als TT.MM.JJJJ eingeben.`);
    type('10.03.2026');
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('an emptied field clears the day, unless it must keep one', () => {
    const optional = field('2026-03-09');
    optional.type('  ');
    expect(optional.onCommit).toHaveBeenCalledWith(null);
    cleanup();
    const required = field('2026-03-09', false);
    required.type('');
    expect(required.onCommit).not.toHaveBeenCalled();
    expect(required.input.value).toBe('09.03.2026');
  });
});
