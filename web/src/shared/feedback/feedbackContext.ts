import { createContext, useContext } from 'react';
import { errorMessage, isVaultLocked } from '../backendError';
import type { Feedback } from './feedbackTypes';

export const FeedbackContext = createContext<Feedback | null>(null);

export function useFeedback(): Feedback {
  const f = useContext(FeedbackContext);
  if (!f) throw new Error('useFeedback braucht den FeedbackProvider');
  return f;
}

/**
 * The one way an error reaches the person as a toast: the backend's message, or
 * "Der Tresor ist zu." for the locked vault.
 */
export function useErrorToast(): (error: unknown) => void {
  const { toast } = useFeedback();
  return (error) => toast(isVaultLocked(error) ? 'Der Tresor ist zu.' : errorMessage(error), 'danger');
}
