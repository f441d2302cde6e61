// Resetting the vault: everything encrypted with it becomes unreadable for good. The
// account password is the proof; the server checks it exactly as typed.
import type { Feedback } from '@/shared/feedback/feedbackTypes';
import { errorMessage } from '@/shared/backendError';
import { dropKey } from './keyStore';
import { resetVault } from './vaultApi';

export async function askAndReset(feedback: Feedback, label: string): Promise<boolean> {
  const password = await feedback.prompt({
    title: 'Master-Passwort zurücksetzen',
    message:
      'Alles, was mit dem Tresor verschlüsselt wurde, wird damit für immer unlesbar. Danach legst du ein neues Master-Passwort fest.',
    label,
    type: 'password',
    confirmLabel: 'Zurücksetzen',
    variant: 'danger',
    validate: (v) => (v === '' ? 'Bitte das Konto-Passwort eingeben.' : null),
  });
  if (password === null) return false;
  try {
    await resetVault(password);
  } catch (e) {
    await feedback.alert({ title: 'Nicht möglich', message: errorMessage(e), variant: 'danger' });
    return false;
  }
  dropKey();
  return true;
}
