// The places of the pages before sign-in. Only reports for these reach the error book
// without a signed-in person (the server keeps the same list); any other report waits
// for nobody and is not sent, so a signed-out page makes no refused requests.
export const kPublicPlaces = [
  'anmeldung/fehlgeschlagen',
  'turnstile/nicht-verfuegbar',
  'einladung/fehlgeschlagen',
  'passwort-neu/fehlgeschlagen',
] as const;

export type PublicPlace = (typeof kPublicPlaces)[number];

export function isPublicPlace(place: string): boolean {
  return (kPublicPlaces as readonly string[]).includes(place);
}
