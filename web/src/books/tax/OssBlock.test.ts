import { describe, expect, it } from 'vitest';
import { thresholdState } from './OssBlock';

describe('the OSS delivery threshold of 10.000 €', () => {
  it.each([
    ['nothing sold', 0, 0, 'gruen', false],
    ['just under 80 %', 799_999, 0, 'gruen', false],
    ['80 % reached', 800_000, 0, 'gelb', false],
    ['exactly 10.000,00 € is not above it', 1_000_000, 0, 'gelb', false],
    ['10.000,01 € is above it', 1_000_001, 0, 'rot', true],
    ['the previous year above it binds this year from 1 January', 0, 1_000_001, 'rot', false],
    ['the previous year near it warns', 0, 850_000, 'gelb', false],
  ])('%s', (_, net, previous, light, exceeded) => {
    const t = thresholdState(net, previous);
    expect(t.light).toBe(light);
    expect(t.exceeded).toBe(exceeded);
  });

  it('names what is left in euro and the step once it is crossed', () => {
    expect(thresholdState(800_000, 0).message).toContain('80 % der Lieferschwelle erreicht (noch 2.000,00 €)');
    expect(thresholdState(1_000_001, 0).message).toContain('Die Lieferschwelle von 10.000 € ist überschritten.');
    expect(thresholdState(100_000, 0).message).toBeNull();
  });
});
