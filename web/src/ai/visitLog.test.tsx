import { fireEvent, render, screen } from '@testing-library/react';
import { expect, it } from 'vitest';
import { addToLog, recordOf } from './visitLog';
import { VisitLog } from './VisitLog';

it('keeps the newest 50 calls and shows their totals', () => {
  let log = addToLog([], recordOf({ model: 'm', tokens_in: 10, tokens_out: 5, cost_micro: 50 }, '', 850, new Date(2026, 0, 1, 9, 5)));
  expect(log[0]!.what).toBe('KI-Aufruf');
  let cleared = false;
  const { container, rerender } = render(<VisitLog records={log} onClear={() => (cleared = true)} />);
  expect(container.textContent).toContain('Diese Sitzung: 0,0050 € · 10 → 5 Token · m · 1 Aufruf');
  fireEvent.click(screen.getByRole('button', { expanded: false }));
  expect(container.textContent).toContain('KI-Aufruf: 0,0050 € · 10 → 5 Token · m 09:05 Uhr · 850 ms');
  fireEvent.click(screen.getByRole('button', { name: 'Leeren' }));
  expect(cleared).toBe(true);
  for (let i = 0; i < 60; i++) log = addToLog(log, recordOf({ model: 'n', cost_micro: 1 }, `Nr. ${i}`));
  expect(log).toHaveLength(50);
  expect(log[0]!.what).toBe('Nr. 59');
  rerender(<VisitLog records={[]} onClear={() => {}} />);
  expect(container.textContent).toBe('');
});
