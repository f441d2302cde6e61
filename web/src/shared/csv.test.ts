import { expect, it } from 'vitest';
import { csvAmount, csvText } from './csv';
import type { Cents } from './money';

it('writes BOM, quoted cells with doubled quotes, semicolons and CR LF', () => {
  const text = csvText([
    ['Kunde', 'Betrag', 'Notiz'],
    ['Müller "Bau" GmbH', csvAmount(123456 as Cents), 'a;b\nc'],
    ['', csvAmount(-5 as Cents), null],
  ]);
  expect(text).toBe(
    '\uFEFF"Kunde";"Betrag";"Notiz"\r\n' +
      '"Müller ""Bau"" GmbH";"1234,56";"a;b\nc"\r\n' +
      '"";"-0,05";""\r\n',
  );
});
