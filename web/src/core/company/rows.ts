// The rows of areas (`workspaces`) and companies (`unternehmen`) as the interface reads
// them. One definition each; a reader that selects fewer columns says so with `Pick`.
import type { CompanyBlock } from './companyRules';

/** An area with all its columns; the frame reads the fixed ones by name, the rest by key. */
export interface AreaRow {
  id: string;
  name: string;
  created_at: string;
  [column: string]: unknown;
}

export interface CompanyRow {
  id: string;
  name: string;
  branche: string;
  accent_color: string | null;
  legal_form: string;
  small_business: boolean;
  small_business_note: string | null;
  taxation: 'actual' | 'accrual';
  gewerbesteuer_hebesatz: number | null;
  default_payment_days: number;
  default_payment_terms: string | null;
  company: CompanyBlock;
  vedizedaze_aktiv: boolean | number | null;
}
