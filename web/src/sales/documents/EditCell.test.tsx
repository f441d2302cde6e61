import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { EditCell } from './EditCell';

describe('EditCell', () => {
  it('keeps what is being typed when the stored value changes meanwhile, and follows it otherwise', () => {
    const commit = (t: string) => t;
    const { rerender } = render(<EditCell aria-label="Preis" value="0,00" onCommit={commit} />);
    const input = screen.getByLabelText('Preis') as HTMLInputElement;
    input.focus();
    fireEvent.change(input, { target: { value: '12,5' } });
    rerender(<EditCell aria-label="Preis" value="1,00" onCommit={commit} />);  // a neighbour's save came back
    expect(input.value).toBe('12,5');
    fireEvent.blur(input);
    input.blur();
    rerender(<EditCell aria-label="Preis" value="12,50" onCommit={commit} />);
    expect(input.value).toBe('12,50');
  });

  it('shows what the commit answers, such as the old value for invalid input', () => {
    render(<EditCell aria-label="Menge" value="2" onCommit={() => '2'} />);
    const input = screen.getByLabelText('Menge') as HTMLInputElement;
    fireEvent.change(input, { target: { value: 'abc' } });
    fireEvent.blur(input);
    expect(input.value).toBe('2');
  });
});
