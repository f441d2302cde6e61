import { describe, expect, it } from 'vitest';
import { multiplierFailureText, parseMultiplier, reserveHint } from './reserveRules';

describe('tax reserve', () => {
  it.each([
    [{ multiplier: undefined, basisCents: 100 }, null, 'Die Firmenangaben sind nicht geladen — ob ein Hebesatz hinterlegt ist, steht nicht fest.'],
    [{ multiplier: null, basisCents: 0 }, null, 'Kein Gewinn in Sicht — nichts zurückzulegen.'],
    [{ multiplier: 0, basisCents: 100 }, null, 'Ohne Hebesatz nicht berechenbar.'],
    [{ multiplier: 400, basisCents: 100 }, 23.7, '24 % vom hochgerechneten Gewinn.'],
  ])('%j', (input, burden, text) => {
    expect(reserveHint(input, burden)).toBe(text);
  });

  it('reads a typed multiplier and explains refusals', () => {
    expect(parseMultiplier(' 412,5 ')).toBe(412.5);
    expect(parseMultiplier('')).toBeNull();
    expect(parseMultiplier('abc')).toBeNaN();
    expect(multiplierFailureText('new row violates row-level security')).toMatch(/^Dafür fehlt dir das Recht/);
    expect(multiplierFailureText('check violation: Der Hebesatz muss zwischen 200 % und 1000 % liegen.')).toMatch(/^Der Hebesatz muss zwischen 200\u202f%/);
    expect(multiplierFailureText('Zeitüberschreitung')).toBe('Nicht gespeichert: Zeitüberschreitung');
  });
});
