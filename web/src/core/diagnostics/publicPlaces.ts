// The places of the pages before sign-in, and of errors the page catches by itself
// (uncaught ones, a crashed component): before sign-in they can only come from those
// pages. Only these reach the error book without a signed-in person (the server keeps
// the same rule); any other report is not sent, so a signed-out page makes no refused
// requests.
export const kPublicPlaces = [
  'anmeldung/fehlgeschlagen',
  'turnstile/nicht-verfuegbar',
  'einladung/fehlgeschlagen',
  'passwort-neu/fehlgeschlagen',
] as const;

export type PublicPlace = (typeof kPublicPlaces)[number];

const kCaught = /^(fenster|promise|[A-Za-z0-9._-]{1,100}\.m?js:\d{1,7}|absturz:[A-Za-z0-9_]{1,60})$/;

export function isPublicPlace(place: string): boolean {
  return (kPublicPlaces as readonly string[]).includes(place) || kCaught.test(place);
}
