import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { RuleTester } from 'eslint';
import tseslint from 'typescript-eslint';
import { describe, it } from 'vitest';
import { importDirection } from './importDirection.js';

RuleTester.describe = describe;
RuleTester.it = it;
RuleTester.itOnly = it.only;

const src = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'src');
const at = (file) => path.join(src, file);
const tester = new RuleTester({ languageOptions: { parser: tseslint.parser, ecmaVersion: 2022, sourceType: 'module' } });

// [importing file, import statement]
const allowed = [
  ['shared/money.ts', "import { x } from './dates';"],
  ['shared/ui/Button.tsx', "import { x } from '@/shared/dates';"],
  ['shared/money.ts', "import { x } from 'react';"],
  ['core/frame/Frame.tsx', "import { x } from '../../shared/desktop';"],
  ['core/frame/Frame.tsx', "import { x } from '@/core/company/rows';"],
  ['sales/documents/preview/previewApi.ts', "import { x } from '../output/outputApi';"],
  ['sales/trash/TrashTab.tsx', "import { x } from '@/core/backend/clientRegistry';"],
  // A subfolder named like another subsystem stays inside its own.
  ['sales/documents/x.ts', "import { x } from './mail/y';"],
  ['app/viewRegistry.ts', "const v = () => import('@/sales/documents/InvoicesView');"],
  ['main.tsx', "import { App } from './app/App';"],
];

// [importing file, import statement, the folder it may not reach]
const refused = [
  ['shared/money.ts', "import { x } from '../core/queryClient';", 'shared/ may import only shared/, not core/'],
  ['shared/ui/Button.tsx', "import { x } from '@/sales/storeOwnedFile';", 'shared/ may import only shared/, not sales/'],
  ['core/frame/x.ts', "const v = () => import('../../sales/documents/InvoicesView');", 'core/ may import only core/, shared/, not sales/'],
  ['core/frame/x.ts', "export { x } from '@/folder/folderTypes';", 'core/ may import only core/, shared/, not folder/'],
  ['core/frame/x.ts', "export * from '../../app/viewRegistry';", 'core/ may import only core/, shared/, not app/'],
  ['core/frame/x.ts', "type T = typeof import('@/folder/folderTypes');", 'core/ may import only core/, shared/, not folder/'],
  ['sales/documents/x.ts', "import { x } from '../../folder/FolderGate';", 'sales/ may import only sales/, core/, shared/, not folder/'],
  ['sales/x.ts', "import type { X } from '@/mail/y';", 'sales/ may import only sales/, core/, shared/, not mail/'],
  ['folder/x.ts', "import { x } from '../main';", 'folder/ may import only folder/, core/, shared/, not the entry files'],
];

tester.run('import-direction', importDirection, {
  valid: allowed.map(([file, code]) => ({ filename: at(file), code })),
  invalid: refused.map(([file, code, why]) => ({
    filename: at(file),
    code,
    errors: [{ messageId: 'wrongWay', data: { why } }],
  })),
});
