// Once per browser tab, a person without a name is asked for one.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { useErrorToast, useFeedback } from '../../shared/feedback/feedbackContext';
import { profileKey, saveFullName, type ProfileRow } from './useProfile';

export const kNameAskedFlag = 'vk.name-abgefragt';

function asked(): boolean {
  try {
    return sessionStorage.getItem(kNameAskedFlag) === '1';
  } catch {
    return false;
  }
}

function markAsked(): void {
  try {
    sessionStorage.setItem(kNameAskedFlag, '1');
  } catch {
    // then the question may come again in this tab
  }
}

export function useNamePrompt(userId: string, profile: ProfileRow | null | undefined): void {
  const { prompt } = useFeedback();
  const queryClient = useQueryClient();
  const showError = useErrorToast();
  const missing = profile !== undefined && !profile?.full_name?.trim();

  useEffect(() => {
    if (!missing || asked()) return;
    markAsked();
    void prompt({
      title: 'Wie heisst du?',
      message:
        'Solange kein Name hinterlegt ist, zeigt Velkor anderen deine E-Mail-Adresse. Änderbar jederzeit unter Einstellungen → Mein Name.',
      label: 'Vor- und Nachname',
      placeholder: 'Vor- und Nachname',
      confirmLabel: 'Speichern',
      cancelLabel: 'Später',
      validate: (v) => (v.trim() ? null : 'Bitte einen Namen eingeben.'),
    }).then(async (name) => {
      if (name === null) return;
      try {
        await saveFullName(userId, name);
        await queryClient.invalidateQueries({ queryKey: profileKey(userId) });
      } catch (e) {
        showError(e);
      }
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps -- asked once per tab, not again on each render
  }, [missing, userId]);
}
