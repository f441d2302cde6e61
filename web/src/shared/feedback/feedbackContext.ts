import { createContext, useContext } from 'react';
import type { Feedback } from './feedbackTypes';

export const FeedbackContext = createContext<Feedback | null>(null);

export function useFeedback(): Feedback {
  const f = useContext(FeedbackContext);
  if (!f) throw new Error('useFeedback braucht den FeedbackProvider');
  return f;
}
