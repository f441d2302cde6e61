// The rules for every password this system lets a person set: length, letter classes,
// digits, known patterns and parts of the account's own e-mail and name. Pure; the
// leak check (leakCheck.ts) comes on top once these pass.

export const kMinLength = 11;

// One character six times in a row; a start of ascending digit triples (012123…);
// the obvious words and keyboard rows; seasonal and greeting starts.
const kKnownPatterns: RegExp[] = [
  /(.)\1{5,}/u,
  /^(?:012|123|234|345|456|567|678|789|890)+/,
  /passwort|password/i,
  /qwert|asdfg|yxcvb/i,
  /^(?:admin|willkommen|welcome|sommer|winter|fruehling|herbst)/i,
  /geheim|kennwort|start123/i,
];

export function hasKnownPattern(password: string): boolean {
  return kKnownPatterns.some((re) => re.test(password));
}

/** Parts of the extra words (split at everything that is no letter or digit) of 4 or more characters. */
function wordParts(extraWords: readonly string[]): string[] {
  return extraWords.flatMap((w) => w.split(/[^\p{L}\p{N}]+/u)).filter((p) => p.length >= 4);
}

/** The failed rules in their fixed order; empty when the password passes. */
export function passwordFailures(password: string, extraWords: readonly string[] = []): string[] {
  const out: string[] = [];
  const length = [...password].length;
  if (length < kMinLength) out.push(`Mindestens 11 Zeichen (aktuell ${length}).`);
  if (!/[a-zäöüß]/.test(password)) out.push('Mindestens ein Kleinbuchstabe.');
  if (!/[A-ZÄÖÜ]/.test(password)) out.push('Mindestens ein Großbuchstabe.');
  if (!/\d/.test(password)) out.push('Mindestens eine Ziffer.');
  if (hasKnownPattern(password)) out.push('Das Muster ist zu bekannt — es steht in jeder Rateliste.');
  const lower = password.toLowerCase();
  const part = wordParts(extraWords).find((p) => lower.includes(p.toLowerCase()));
  if (part) out.push(`„${part}“ gehört zu deinem Konto und darf nicht im Passwort stehen.`);
  return out;
}

export type Strength = 0 | 1 | 2 | 3 | 4;

export const kStrengthLabels = ['zu schwach', 'zu schwach', 'geht so', 'gut', 'sehr gut'] as const;

/** Classes present (lower, upper, digit, other) − 1, +2 from 20 characters, +1 from 16; 0–4. */
export function passwordStrength(password: string): Strength {
  const classes = [/[a-zäöüß]/, /[A-ZÄÖÜ]/, /\d/, /[^a-zäöüßA-ZÄÖÜ\d]/].filter((re) => re.test(password)).length;
  if (classes === 0) return 0;
  const length = [...password].length;
  const bonus = length >= 20 ? 2 : length >= 16 ? 1 : 0;
  return Math.max(0, Math.min(4, classes - 1 + bonus)) as Strength;
}
