import { expect, it } from 'vitest';
import cases from '../../../../common/cases/derive_key.json';
import { deriveKey } from './deriveKey';

it.each(cases.cases.map((c) => [c.label, c.key]))('deriveKey(%j) = %j', (label, key) => expect(deriveKey(label)).toBe(key));
