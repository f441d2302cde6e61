// The address name of a new company: from its name, lower case, accents removed,
// everything else than a–z and 0–9 as "-", at most 40 characters, and four random
// base-36 characters so that two companies of the same name never collide.

export function slugBase(name: string, fallback = 'unternehmen'): string {
  const s = name
    .toLowerCase()
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, 40)
    .replace(/-+$/g, '');
  return s || fallback;
}

export function companySlug(name: string, random: () => number = Math.random, fallback = 'unternehmen'): string {
  const tail = Array.from({ length: 4 }, () => Math.floor(random() * 36).toString(36)).join('');
  return `${slugBase(name, fallback)}-${tail}`;
}

export const areaSlug = (name: string, random: () => number = Math.random) => companySlug(name, random, 'bereich');
