import { render, screen } from '@testing-library/react';
import { expect, it } from 'vitest';
import { QueryState, type QueryLike } from './QueryState';

const show = (query: QueryLike<string[]>, empty?: string) =>
  render(
    <QueryState query={query} what="Rechnungen" empty={empty}>
      {(rows) => <ul>{rows.map((r) => <li key={r}>{r}</li>)}</ul>}
    </QueryState>,
  ).container.textContent;

it.each<[string, QueryLike<string[]>, string | undefined, string]>([
  ['failure names what and gives the message', { data: undefined, isPending: false, error: { code: '42P01', message: 'relation "rechnungen" does not exist' } }, undefined, 'Rechnungen: nicht geladen.relation "rechnungen" does not exist'],
  ['a locked vault is said plainly', { data: undefined, isPending: false, error: { code: '42501', message: 'Tresor gesperrt: erst entsperren' } }, undefined, 'Der Tresor ist zu.'],
  ['empty result has the default text', { data: [], isPending: false, error: null }, undefined, 'Hier liegt nichts vor.'],
  ['empty result with its own text', { data: [], isPending: false, error: null }, 'Noch keine Rechnungen geschrieben.', 'Noch keine Rechnungen geschrieben.'],
  ['loading', { data: undefined, isPending: true, error: null }, undefined, 'Wird geladen …'],
  ['data', { data: ['RE-1'], isPending: false, error: null }, undefined, 'RE-1'],
])('%s', (_, query, empty, text) => {
  expect(show(query, empty)).toBe(text);
  expect(screen.queryByRole('table')).toBeNull();
});
