// The start checklist of "Übersicht": what a new company still lacks, read from its data
// (never remembered as clicked). It stays until the company has its legal data, a
// customer and a first document; inviting someone is offered but does not hold it.
import { missingMandatory, type CompanyBlock } from '@/core/company/companyRules';

/** What the data says; null where it could not be read (then the step stays open). */
export interface StartFacts {
  /** The area's company with its legal form and sender block; absent for an area without company. */
  company: { legal_form: string | null; company: CompanyBlock | null } | 'keins' | null;
  customers: number | null;
  documents: number | null;
  /** Invitations of the area (open or accepted) plus further people with access. */
  colleagues: number | null;
}

export type StepKey = 'firma' | 'kunde' | 'beleg' | 'kollegen';

export interface StartStep {
  key: StepKey;
  label: string;
  done: boolean;
}

export function startSteps(f: StartFacts): StartStep[] {
  const steps: StartStep[] = [];
  if (f.company !== 'keins') {
    const done = f.company !== null && missingMandatory(f.company.legal_form, f.company.company ?? {}).length === 0;
    steps.push({ key: 'firma', label: 'Firmendaten vervollständigen', done });
  }
  steps.push({ key: 'kunde', label: 'Ersten Kunden anlegen', done: (f.customers ?? 0) > 0 });
  steps.push({ key: 'beleg', label: 'Erstes Angebot oder erste Rechnung', done: (f.documents ?? 0) > 0 });
  steps.push({ key: 'kollegen', label: 'Kollegin oder Kollegen einladen', done: (f.colleagues ?? 0) > 0 });
  return steps;
}

/** The checklist shows while legal data, a customer or a first document is missing. */
export function showsChecklist(steps: readonly StartStep[]): boolean {
  return steps.some((s) => s.key !== 'kollegen' && !s.done);
}
