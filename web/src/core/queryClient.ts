// The query cache: data is fresh for 30 s and not re-read on window focus. A failed
// query is retried once after 1 s (a statement time-out three times, after 2, 4 and
// 8 s); a failed change is retried up to twice, only when the network failed. Every
// failure is reported to the error book unless it is the vault, the browser refusing
// or the network while offline.
import { MutationCache, QueryCache, QueryClient } from '@tanstack/react-query';
import { classifyBackendError } from '../shared/backendError';
import { ErwarteterFehler } from '../shared/expectedError';
import { reportFailure } from '../shared/reportPort';

export const kFreshMs = 30_000;

export function queryRetry(failureCount: number, error: unknown): boolean {
  if (error instanceof ErwarteterFehler) return false;
  const kind = classifyBackendError(error);
  // A locked vault or a missing table stays so; asking again changes nothing.
  if (kind === 'vault' || kind === 'missing') return false;
  return failureCount < (kind === 'timeout' ? 3 : 1);
}

export function queryRetryDelay(failureCount: number, error: unknown): number {
  return classifyBackendError(error) === 'timeout'
    ? Math.min(2000 * 2 ** failureCount, 8000)
    : Math.min(1000 * 2 ** failureCount, 4000);
}

export function mutationRetry(failureCount: number, error: unknown): boolean {
  return classifyBackendError(error) === 'network' && failureCount < 2;
}

export function mutationRetryDelay(failureCount: number): number {
  return Math.min(1000 * 2 ** failureCount, 4000);
}

/** Whether a failed query or change goes to the error book. */
export function worthReporting(error: unknown, online: boolean): boolean {
  const kind = classifyBackendError(error);
  if (kind === 'vault') return false;
  if (kind === 'network' && !online) return false;
  return true;
}

const online = () => (typeof navigator === 'undefined' ? true : navigator.onLine);

export function createQueryClient(): QueryClient {
  return new QueryClient({
    queryCache: new QueryCache({
      onError: (error, query) => {
        if (worthReporting(error, online())) reportFailure(error, `abfrage:${String(query.queryKey[0] ?? '')}`);
      },
    }),
    mutationCache: new MutationCache({
      onError: (error, _v, _c, mutation) => {
        const name = String(mutation.options.mutationKey?.[0] ?? 'unbenannt');
        if (worthReporting(error, online())) reportFailure(error, `aenderung:${name}`);
      },
    }),
    defaultOptions: {
      queries: {
        staleTime: kFreshMs,
        refetchOnWindowFocus: false,
        retry: queryRetry,
        retryDelay: queryRetryDelay,
      },
      mutations: { retry: mutationRetry, retryDelay: mutationRetryDelay },
    },
  });
}
