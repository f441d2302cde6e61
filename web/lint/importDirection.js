// Keeps the dependencies of src/ pointing one way: `shared` imports nothing of ours,
// `core` only `shared`, a subsystem only itself, `core` and `shared`; `app` (and the entry
// files beside it) anything. Static, dynamic and re-exporting imports count alike, in
// relative and `@/` form: the views load lazily, and a lazy import crosses a boundary
// just the same (ESLint's own no-restricted-imports does not see `import()`).
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const kSrc = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'src');

/** The folder under src/ a path lies in: '' for src/ itself, null outside src/. */
function topFolder(file) {
  const rel = path.relative(kSrc, file);
  if (rel.startsWith('..') || path.isAbsolute(rel)) return null;
  const parts = rel.split(path.sep);
  return parts.length > 1 ? parts[0] : '';
}

/** Folders `from` may import; null for any. Folders not named here count as subsystems. */
function allowedFrom(from) {
  if (from === 'app' || from === '') return null;
  if (from === 'shared') return ['shared'];
  if (from === 'core') return ['core', 'shared'];
  return [from, 'core', 'shared'];
}

/** Why `file` may not import `specifier`, or null when it may (packages always may). */
export function importViolation(file, specifier) {
  let target;
  if (specifier.startsWith('@/')) target = path.join(kSrc, specifier.slice(2));
  else if (specifier.startsWith('.')) target = path.resolve(path.dirname(file), specifier);
  else return null;
  const from = topFolder(file);
  const to = topFolder(target);
  if (from === null || to === null) return null;
  const allowed = allowedFrom(from);
  if (allowed === null || allowed.includes(to)) return null;
  const into = to === '' ? 'the entry files' : `${to}/`;
  return `${from}/ may import only ${allowed.map((f) => `${f}/`).join(', ')}, not ${into}`;
}

/** The import's text when it is a plain string (a computed `import()` cannot be checked). */
function literal(node) {
  if (!node) return null;
  if (node.type === 'Literal' && typeof node.value === 'string') return node.value;
  if (node.type === 'TemplateLiteral' && node.expressions.length === 0) return node.quasis[0].value.cooked;
  if (node.type === 'TSLiteralType') return literal(node.literal);
  return null;
}

export const importDirection = {
  meta: {
    type: 'problem',
    docs: { description: 'Imports between the folders of src/ follow one direction.' },
    schema: [],
    messages: { wrongWay: '{{why}}.' },
  },
  create(context) {
    const check = (source) => {
      const specifier = literal(source);
      const why = specifier === null ? null : importViolation(context.filename, specifier);
      if (why) context.report({ node: source, messageId: 'wrongWay', data: { why } });
    };
    return {
      ImportDeclaration: (node) => check(node.source),
      ExportNamedDeclaration: (node) => check(node.source),
      ExportAllDeclaration: (node) => check(node.source),
      ImportExpression: (node) => check(node.source),
      // `typeof import('…')` in a type.
      TSImportType: (node) => check(node.source ?? node.argument),
    };
  },
};
