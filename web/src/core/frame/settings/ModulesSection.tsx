// "Sichtbare Module": one switch per switchable view. Hiding never deletes data.
import { useQueryClient } from '@tanstack/react-query';
import { dataOrThrow } from '@/shared/backendError';
import { useErrorToast } from '@/shared/feedback/feedbackContext';
import { Card } from '@/shared/ui/Card';
import type { AreaRow } from '../../company/rows';
import { homeClient } from '../../backend/clientRegistry';
import { useFrame } from '../frameContext';
import { moduleSwitches } from '../viewTable';

export function ModulesSection() {
  const frame = useFrame();
  const queryClient = useQueryClient();
  const showError = useErrorToast();
  const modules = (frame.area.modules ?? {}) as Record<string, unknown>;

  const flip = async (view: string, on: boolean) => {
    // The cached area list changes at once; the server's answer is read afterwards.
    queryClient.setQueryData<AreaRow[]>(['workspaces'], (rows) =>
      rows?.map((a) => (a.id === frame.area.id ? { ...a, modules: { ...((a.modules as object) ?? {}), [view]: on } } : a)),
    );
    try {
      dataOrThrow(await homeClient().rpc('set_workspace_modules', { p_workspace_id: frame.area.id, p_patch: { [view]: on } }));
    } catch (e) {
      showError(e);
    } finally {
      void queryClient.invalidateQueries({ queryKey: ['workspaces'] });
    }
  };

  const groups = [
    ['arbeit', 'Arbeit'],
    ['finanzen', 'Finanzen'],
  ] as const;
  return (
    <Card title="Sichtbare Module">
      <p className="mb-4 text-sm text-fg-muted">
        Schalte aus, was dieser Bereich nicht braucht. Es verschwindet nur aus dem Menü — vorhandene Daten bleiben erhalten und lassen sich jederzeit
        wieder einblenden.
      </p>
      <div className="grid gap-6 md:grid-cols-2">
        {groups.map(([group, title]) => (
          <div key={group}>
            <h3 className="mb-2 text-xs font-medium uppercase tracking-wide text-fg-muted">{title}</h3>
            <ul className="space-y-1">
              {moduleSwitches()
                .filter((v) => v.group === group)
                .map((v) => {
                  const on = modules[v.view] !== false;
                  return (
                    <li key={v.view} className="flex items-center justify-between gap-3 py-1">
                      <span className="text-sm text-fg">{v.label}</span>
                      <button
                        type="button"
                        role="switch"
                        aria-checked={on}
                        aria-label={v.label}
                        onClick={() => void flip(v.view, !on)}
                        className={'relative h-6 w-11 rounded-full transition-colors ' + (on ? 'bg-accent' : 'bg-line')}
                      >
                        <span className={'absolute top-0.5 h-5 w-5 rounded-full bg-white transition-all ' + (on ? 'left-5' : 'left-0.5')} />
                      </button>
                    </li>
                  );
                })}
            </ul>
          </div>
        ))}
      </div>
    </Card>
  );
}
