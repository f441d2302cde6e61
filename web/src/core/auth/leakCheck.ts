// Asks the password range service whether a password appears in known data leaks.
// Only the first five hex characters of its SHA-1 digest leave the page; the service
// answers every suffix with that prefix (padded). A failure is "unchecked": the
// password is still accepted (an unreachable service must not lock people out), but
// the page says that it was not checked instead of calling it clean.

export const kDefaultRangeUrl = 'https://api.pwnedpasswords.com/range/';
export const kLeakCheckDelayMs = 600;

export function rangeServiceUrl(): string {
  return (import.meta.env.VITE_VELKOR_PWNED_URL as string | undefined) || kDefaultRangeUrl;
}

export async function sha1Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-1', new TextEncoder().encode(text));
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('').toUpperCase();
}

/** Whether the range answer lists `suffix` with a count above 0. */
export function rangeListsSuffix(body: string, suffix: string): boolean {
  return body.split(/\r?\n/).some((line) => {
    const [s, count] = line.trim().split(':');
    return s?.toUpperCase() === suffix && Number(count) > 0;
  });
}

export type LeakVerdict = 'leaked' | 'clean' | 'unchecked';

export async function checkLeak(password: string, fetcher: typeof fetch = fetch, base = rangeServiceUrl()): Promise<LeakVerdict> {
  try {
    const hash = await sha1Hex(password);
    const res = await fetcher(base + hash.slice(0, 5), { headers: { 'Add-Padding': 'true' } });
    if (!res.ok) return 'unchecked';
    return rangeListsSuffix(await res.text(), hash.slice(5)) ? 'leaked' : 'clean';
  } catch {
    return 'unchecked';
  }
}
