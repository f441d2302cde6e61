import { describe, expect, it } from 'vitest';
import { showsChecklist, startSteps, type StartFacts } from './startChecklist';

const complete = { name: 'Werft GmbH', street: 'Kai 1', city: 'Kiel', tax_number: '12/345/67890', register_number: 'HRB 1', representatives: 'Ina Kai', seat: 'Kiel' };
const fresh: StartFacts = { company: { legal_form: 'sole_proprietor', company: { name: 'Werft' } }, customers: 0, documents: 0, colleagues: 0 };

const done = (f: StartFacts) => Object.fromEntries(startSteps(f).map((s) => [s.key, s.done]));

describe('start checklist', () => {
  it.each<[string, Partial<StartFacts>, Record<string, boolean>, boolean]>([
    ['a fresh company: all open', {}, { firma: false, kunde: false, beleg: false, kollegen: false }, true],
    ['legal data complete', { company: { legal_form: 'sole_proprietor', company: complete } }, { firma: true, kunde: false, beleg: false, kollegen: false }, true],
    // A GmbH needs its register data too; the sole proprietor's complete block lacks nothing.
    ['a GmbH without register data', { company: { legal_form: 'gmbh', company: { ...complete, register_number: '' } } }, { firma: false, kunde: false, beleg: false, kollegen: false }, true],
    ['a VAT id stands in for the tax number', { company: { legal_form: 'gbr', company: { ...complete, tax_number: '', vat_id: 'DE123456789' } } }, { firma: true, kunde: false, beleg: false, kollegen: false }, true],
    ['an unreadable company stays open', { company: null }, { firma: false, kunde: false, beleg: false, kollegen: false }, true],
    ['a customer and a document, legal data missing', { customers: 1, documents: 2 }, { firma: false, kunde: true, beleg: true, kollegen: false }, true],
    [
      'all three done: the checklist goes, whether or not someone was invited',
      { company: { legal_form: 'gmbh', company: complete }, customers: 3, documents: 1 },
      { firma: true, kunde: true, beleg: true, kollegen: false },
      false,
    ],
    ['an area without company has no legal step', { company: 'keins', customers: 1, documents: 1 }, { kunde: true, beleg: true, kollegen: false }, false],
    ['unreadable counts stay open', { customers: null, documents: null, colleagues: null }, { firma: false, kunde: false, beleg: false, kollegen: false }, true],
    ['a colleague ticks the last step', { colleagues: 1 }, { firma: false, kunde: false, beleg: false, kollegen: true }, true],
  ])('%s', (_, change, expected, shown) => {
    const facts = { ...fresh, ...change };
    expect(done(facts)).toEqual(expected);
    expect(showsChecklist(startSteps(facts))).toBe(shown);
  });

  it('names the steps in their order', () => {
    expect(startSteps(fresh).map((s) => s.label)).toEqual([
      'Firmendaten vervollständigen',
      'Ersten Kunden anlegen',
      'Erstes Angebot oder erste Rechnung',
      'Kollegin oder Kollegen einladen',
    ]);
  });
});
