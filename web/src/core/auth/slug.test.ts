import { describe, expect, it } from 'vitest';
import { companySlug, slugBase } from './slug';

describe('slugBase', () => {
  it.each([
    ['Müller & Söhne GmbH', 'muller-sohne-gmbh'],
    ['  Café  Crème!! ', 'cafe-creme'],
    ['Straße 1', 'stra-e-1'],
    ['!!!', 'unternehmen'],
    ['', 'unternehmen'],
    ['a'.repeat(39) + ' b', 'a'.repeat(39)],
    ['x'.repeat(50), 'x'.repeat(40)],
  ])('%j → %j', (name, slug) => expect(slugBase(name)).toBe(slug));
});

it('appends four base-36 characters', () => {
  const values = [0, 0.5, 0.99, 0.1];
  expect(companySlug('Velkor Test', () => values.shift()!)).toBe('velkor-test-0iz3');
});
