import { describe, expect, it } from 'vitest';
import { asNumber, asText, asYes, field, findList, normName, parseLenient, shapeOf, textList } from './lenientJson';

describe('lenient reading of AI answers', () => {
  it('parses fenced JSON and leaves prose alone', () => {
    expect(parseLenient('```json\n{"a": 1}\n```')).toEqual({ a: 1 });
    expect(parseLenient('[1, 2]')).toEqual([1, 2]);
    expect(parseLenient('Gern: {"a": 1}')).toBe('Gern: {"a": 1}');
    expect(parseLenient('{kaputt')).toBe('{kaputt');
  });

  it('finds fields under alternative spellings', () => {
    expect(normName('Fällig-Am')).toBe('faelligam');
    expect(field({ 'Straße ': 'Kai 1' }, ['strasse'])).toBe('Kai 1');
    expect(field({ betrag: null, summe: 5 }, ['betrag', 'summe'])).toBe(5);
  });

  it.each([
    ['1.234,5 €', 1234.5],
    ['ca. 12,50.', 12.5],
    ['1.234', 1234],
    ['3.5', 3.5],
    ['-7 Stück', -7],
    ['keine', null],
    [42, 42],
  ])('asNumber(%j) = %j', (v, n) => expect(asNumber(v)).toBe(n));

  it('reads texts and yes/no', () => {
    expect(asText([' a ', 2])).toBe('a\n2');
    expect(asText(Number.NaN)).toBe('');
    expect(['Ja', 'pflicht', 1, true, 'nein', 0].map(asYes)).toEqual([true, true, true, true, false, false]);
  });

  it('finds lists at the top, nested, or as the answer', () => {
    expect(findList([1], ['x'])).toEqual([1]);
    expect(findList({ daten: { Fragen: { 1: 'b', 0: 'a' } } }, ['fragen'])).toEqual(['a', 'b']);
    expect(findList({ fragen: '' , mehr: { fragen: ['x'] } }, ['fragen'])).toEqual([]);
    expect(findList({ a: [{ fragen: ['in einer Liste'] }] }, ['fragen'])).toEqual([]);
    expect(textList(['1. Erstens\n- Zweitens', '• drittens · viertens', { titel: 'Fünftens' }])).toEqual([
      'Erstens',
      'Zweitens',
      'drittens',
      'viertens',
      'Fünftens',
    ]);
  });

  it('describes unusable shapes', () => {
    expect(shapeOf(undefined)).toBe('fehlt');
    expect(shapeOf({ a: [{ b: 1 }], c: 'xy' })).toBe('{a:Liste(1)[Objekt], c:Text(2)}');
  });
});
