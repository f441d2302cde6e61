// A view's log of its AI calls while it is shown: newest first, at most 50 records.
import type { AiAnswer } from './callAi';
import type { CallRecord } from './aiMoney';

export const kVisitLogMax = 50;

/** The record of one answer ("KI-Aufruf" when nothing names what was done). */
export function recordOf(answer: Partial<AiAnswer> | null, what?: string, durationMs?: number, at: Date = new Date()): CallRecord {
  return {
    what: what || 'KI-Aufruf',
    model: answer?.model ?? null,
    tokensIn: answer?.tokens_in ?? 0,
    tokensOut: answer?.tokens_out ?? 0,
    costMicro: answer?.cost_micro ?? 0,
    estimated: answer?.preis_geschaetzt === true,
    durationMs: durationMs ?? null,
    at,
  };
}

export function addToLog(log: readonly CallRecord[], record: CallRecord): CallRecord[] {
  return [record, ...log].slice(0, kVisitLogMax);
}
