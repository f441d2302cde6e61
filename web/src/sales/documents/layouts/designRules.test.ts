import { describe, expect, it } from 'vitest';
import {
  clampNumber,
  cleanDesign,
  moveBlock,
  normalizeAccent,
  normalizeHidden,
  normalizeOrder,
  ownValues,
  resolveDesign,
  toggleHidden,
  withValue,
  type BlockKey,
  type Design,
  type NumberKey,
} from './designRules';
import { hasOwnLayout, layoutAt, type LayoutRow } from './layoutRules';

describe('numbers of the design', () => {
  it.each<[NumberKey, unknown, number]>([
    ['marginX', 40, 32],
    ['marginX', 2, 6],
    ['baseSize', 'abc', 10.5],
    ['baseSize', null, 10.5],
    ['baseSize', Number.NaN, 10.5],
    ['baseSize', '11,5', 11.5],
    ['baseSize', 11.3, 11.5],
    ['baseSize', 16.4, 16],
    ['headingSize', 9, 10],
    ['density', 1.12, 1.1],
    ['density', 1.13, 1.15],
    ['density', 1.5, 1.5],
    ['density', 0.1, 0.8],
    ['logoSize', 57, 58],
    ['logoSize', 121, 120],
    ['marginY', 12.4, 12],
  ])('%s %j → %d', (key, value, expected) => {
    expect(clampNumber(key, value)).toBe(expected);
  });
});

describe('accent colour', () => {
  it.each([
    ['#AABBCC', '#aabbcc'],
    ['aabbcc', '#aabbcc'],
    [' #123abc ', '#123abc'],
    ['#abc', null],
    ['rot', null],
    [42, null],
  ])('%j → %j', (value, expected) => {
    expect(normalizeAccent(value)).toBe(expected);
  });
});

describe('blocks', () => {
  it.each<[unknown, BlockKey[]]>([
    [undefined, ['parties', 'fields', 'intro', 'items', 'totals', 'legal', 'payment', 'outro']],
    [['outro', 'bogus', 'outro', 'items'], ['outro', 'items', 'parties', 'fields', 'intro', 'totals', 'legal', 'payment']],
    ['items', ['parties', 'fields', 'intro', 'items', 'totals', 'legal', 'payment', 'outro']],
  ])('order %j', (value, expected) => {
    expect(normalizeOrder(value)).toEqual(expected);
  });

  it.each<[BlockKey, -1 | 1, BlockKey[]]>([
    ['items', -1, ['parties', 'fields', 'items', 'intro', 'totals', 'legal', 'payment', 'outro']],
    ['items', 1, ['parties', 'fields', 'intro', 'totals', 'items', 'legal', 'payment', 'outro']],
    ['parties', -1, ['parties', 'fields', 'intro', 'items', 'totals', 'legal', 'payment', 'outro']],
    ['outro', 1, ['parties', 'fields', 'intro', 'items', 'totals', 'legal', 'payment', 'outro']],
  ])('moving %s by %d', (block, by, expected) => {
    expect(moveBlock(normalizeOrder(undefined), block, by)).toEqual(expected);
  });

  it.each<[BlockKey[], BlockKey, BlockKey[]]>([
    [[], 'intro', ['intro']],
    [['intro', 'outro'], 'intro', ['outro']],
    [[], 'items', []],
    [['payment'], 'legal', ['payment']],
  ])('hidden %j toggling %s', (hidden, block, expected) => {
    expect(toggleHidden(hidden, block)).toEqual(expected);
  });

  it('drops mandatory and unknown blocks from the hidden list', () => {
    expect(normalizeHidden(['items', 'intro', 'nope', 'intro', 'totals'])).toEqual(['intro']);
  });
});

describe('resolving and cleaning', () => {
  it('fills defaults and takes the template font when the design names none', () => {
    const r = resolveDesign({ marginX: 40, baseSize: 'abc' as unknown as number, hidden: ['items'] }, 'serif');
    expect(r).toMatchObject({ marginX: 32, baseSize: 10.5, font: 'serif', hidden: [], accent: null, logoSize: 56, logoPos: 'left' });
  });

  it('keeps only usable keys of a stored design', () => {
    expect(cleanDesign({ baseSize: 40, font: 'comic', accent: 'zz', logoPos: 'right', extra: 1, marginY: '' })).toEqual({ baseSize: 16, logoPos: 'right' });
    expect(cleanDesign(null)).toEqual({});
    expect(cleanDesign([1])).toEqual({});
  });

  it('sets a control value cleaned and removes it for null', () => {
    expect(withValue({ accent: '#111111' }, 'accent', null)).toEqual({});
    expect(withValue({}, 'density', 1.333)).toEqual({ density: 1.35 });
  });
});

describe("a document's own values", () => {
  const basis: Design = { baseSize: 10.5, headingSize: 15, font: 'sans', accent: '#6d28d9', hidden: ['outro', 'intro'] };
  it.each<[string, Design, Design]>([
    ['nothing changed', { ...basis }, {}],
    ['hidden in another order is the same set', { ...basis, hidden: ['intro', 'outro'] }, {}],
    ['a changed size', { ...basis, baseSize: 12 }, { baseSize: 12 }],
    ['a default not named by the basis', { ...basis, marginX: 18, logoPos: 'left' }, {}],
    ['a value the basis lacks', { ...basis, marginX: 22 }, { marginX: 22 }],
    ['the default order against no order', { ...basis, blockOrder: normalizeOrder(undefined) }, {}],
    ['a moved block', { ...basis, blockOrder: moveBlock(normalizeOrder(undefined), 'outro', -1) }, { blockOrder: moveBlock(normalizeOrder(undefined), 'outro', -1) }],
    ['no hidden blocks any more', { ...basis, hidden: [] }, { hidden: [] }],
    ['another accent', { ...basis, accent: '#00AA00' }, { accent: '#00aa00' }],
  ])('%s', (_name, panel, expected) => {
    expect(ownValues(panel, basis)).toEqual(expected);
  });
});

describe('the layout of a kind', () => {
  const row = (over: Partial<LayoutRow>): LayoutRow => ({ id: 'x', workspace_id: null, unternehmen_id: 'u1', doc_type: 'invoice', design: {}, ebene: 'unternehmen', updated_at: '', ...over });
  const rows = [
    row({ design: { baseSize: 11 } }),
    row({ ebene: 'bereich', workspace_id: 'a2', design: { baseSize: 12 } }),
    row({ ebene: 'bereich', workspace_id: 'a1', doc_type: 'quote', design: { font: 'serif' } }),
    row({ doc_type: 'delivery_note', design: {} }),
  ];
  it.each<[string, 'unternehmen' | 'bereich', string, Design]>([
    ['the company row', 'unternehmen', 'invoice', { baseSize: 11 }],
    ["another area's row never counts", 'bereich', 'invoice', {}],
    ["this area's row", 'bereich', 'quote', { font: 'serif' }],
    ['an empty stored design is no own layout', 'unternehmen', 'delivery_note', {}],
  ])('%s', (_name, level, kind, expected) => {
    expect(layoutAt(rows, 'a1', level, kind)).toEqual(expected);
    expect(hasOwnLayout(rows, 'a1', level, kind)).toBe(Object.keys(expected).length > 0);
  });
});
