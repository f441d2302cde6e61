// "Wann von selbst zugeht": idle time and the pause switch, saved with
// sitzungspolitik_setzen. The backend refuses anything looser than the areas' rule.
import { useMutation, useQueryClient } from '@tanstack/react-query';
import { QueryState } from '@/shared/QueryState';
import { useErrorToast } from '@/shared/feedback/feedbackContext';
import { setPolicy } from './vaultApi';
import { kPolicyKey, usePolicy } from './useVaultState';

export const kIdleChoices: [number, string][] = [
  [60, '1 Minute'],
  [300, '5 Minuten'],
  [900, '15 Minuten'],
  [1800, '30 Minuten'],
  [3600, '1 Stunde'],
  [14400, '4 Stunden'],
];

export function PolicyBlock() {
  const queryClient = useQueryClient();
  const policy = usePolicy();
  const showError = useErrorToast();
  const save = useMutation({
    mutationKey: ['sitzungspolitik_setzen'],
    mutationFn: setPolicy,
    onSuccess: (p) => queryClient.setQueryData(kPolicyKey, p),
    onError: showError,
  });
  return (
    <section className="space-y-2">
      <h3 className="font-medium">Wann von selbst zugeht</h3>
      <QueryState query={policy} what="Sperrregeln">
        {(p) => (
          <div className="space-y-2 text-sm">
            <label className="flex items-center gap-2">
              Sperrt nach
              <select
                className="rounded border border-line bg-surface px-2 py-1"
                value={p.tresor_leerlauf_s}
                disabled={save.isPending}
                onChange={(e) => save.mutate({ tresor_leerlauf_s: Number(e.target.value) })}
              >
                {kIdleChoices.map(([s, label]) => (
                  <option key={s} value={s}>
                    {label}
                  </option>
                ))}
              </select>
            </label>
            <label className="flex items-center gap-2">
              <input
                type="checkbox"
                checked={p.tresor_bei_pause}
                disabled={save.isPending}
                onChange={(e) => save.mutate({ tresor_bei_pause: e.target.checked })}
              />
              Sofort sperren, wenn du das Fenster weglegst.
            </label>
            <p className="text-fg-muted">
              Frei einstellbar — aber nur <strong>strenger</strong> als dein Bereich verlangt, nie lockerer. Wer in zwei Bereichen arbeitet, für den gilt der
              strengere.
            </p>
          </div>
        )}
      </QueryState>
    </section>
  );
}
