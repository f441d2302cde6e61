import { describe, expect, it } from 'vitest';
import { keptRect, kNoTrim, outputSize } from './rectCrop';

describe('rectangle crop of a logo', () => {
  it('keeps a wide logo whole and in proportion', () => {
    expect(keptRect(2400, 600, kNoTrim)).toEqual({ x: 0, y: 0, w: 2400, h: 600 });
    expect(outputSize(2400, 600)).toEqual({ w: 1200, h: 300 });
    expect(outputSize(300, 80)).toEqual({ w: 300, h: 80 }); // never enlarged
  });

  it('trims each edge by its share and never beyond the limit', () => {
    expect(keptRect(1000, 500, { left: 0.1, right: 0.2, top: 0, bottom: 0.5 })).toEqual({ x: 100, y: 0, w: 700, h: 275 });
  });
});
