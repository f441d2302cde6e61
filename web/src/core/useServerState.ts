import { useQuery } from '@tanstack/react-query';
import { dataOrThrow } from '../shared/backendError';
import { homeClient } from './backend/clientRegistry';

/** The server's data level (`schema_stand`, "0002"); shows whether it answers. */
export function useServerState() {
  return useQuery({
    queryKey: ['schema_stand'],
    queryFn: async () => dataOrThrow(await homeClient().rpc('schema_stand')) as string,
  });
}
