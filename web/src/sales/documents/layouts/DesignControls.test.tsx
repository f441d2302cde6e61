// The shared design controls: they show resolved values and hand back only the
// changed key, and mandatory blocks offer no way to hide them.
import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { DesignControls } from './DesignControls';
import type { Design } from './designRules';

function controls(value: Design, inherited?: Design, startAccent: string | null = null) {
  const onChange = vi.fn<(d: Design) => void>();
  render(<DesignControls value={value} inherited={inherited} onChange={onChange} inheritedAccent="#6d28d9" startAccent={startAccent} />);
  return onChange;
}

describe('the design controls', () => {
  it('show the inherited value where the design names none and change one key', () => {
    const onChange = controls({ density: 1.2 }, { baseSize: 12 });
    expect(screen.getByLabelText('Grundschrift')).toHaveProperty('value', '12');
    fireEvent.change(screen.getByLabelText('Dichte'), { target: { value: '0.9' } });
    expect(onChange).toHaveBeenLastCalledWith({ density: 0.9 });
    fireEvent.click(within(screen.getByRole('radiogroup', { name: 'Logo' })).getByRole('radio', { name: 'rechts' }));
    expect(onChange).toHaveBeenLastCalledWith({ density: 1.2, logoPos: 'right' });
  });

  it('take the accent from the area, or go back to the colour the editing started with', () => {
    const onChange = controls({ accent: '#112233' }, undefined, '#445566');
    fireEvent.click(screen.getByRole('radio', { name: 'aus Bereich' }));
    expect(onChange).toHaveBeenLastCalledWith({});
    fireEvent.click(screen.getByRole('button', { name: 'zurück' }));
    expect(onChange).toHaveBeenLastCalledWith({ accent: '#445566' });
  });

  it('move blocks and hide only the optional ones', () => {
    const onChange = controls({ hidden: ['outro'] });
    fireEvent.click(screen.getByRole('button', { name: 'Positionen nach oben' }));
    expect(onChange.mock.lastCall![0].blockOrder).toEqual(['parties', 'fields', 'items', 'intro', 'totals', 'legal', 'payment', 'outro']);
    expect(screen.getByRole('button', { name: 'Empfänger & Eckdaten nach oben' })).toHaveProperty('disabled', true);
    expect(screen.queryByRole('button', { name: /^Summen (aus|ein)blenden$/ })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Schlusstext einblenden' }));
    expect(onChange).toHaveBeenLastCalledWith({ hidden: [] });
    fireEvent.click(screen.getByRole('button', { name: 'Einleitungstext ausblenden' }));
    expect(onChange).toHaveBeenLastCalledWith({ hidden: ['outro', 'intro'] });
  });
});
