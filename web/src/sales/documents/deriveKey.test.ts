// The page's keys from labels match the server's (profile_rules.cc) on the shared cases.
import { expect, it } from 'vitest';
import cases from '../../../../common/cases/derive_key.json';
import { deriveKey } from './documentRules';

it.each(cases.cases.map((c) => [c.label, c.key]))('deriveKey(%j) = %j', (label, key) => expect(deriveKey(label)).toBe(key));
