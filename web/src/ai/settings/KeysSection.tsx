// "Schlüssel": the company's and the installation's keys, the standard key and the
// search key, each key's models and data areas, and adding a key with a real test.
import { useState } from 'react';
import type { AreaRow } from '@/core/company/rows';
import { formatDate, today } from '@/shared/dates';
import { useErrorToast, useFeedback } from '@/shared/feedback/feedbackContext';
import { QueryState } from '@/shared/QueryState';
import { Badge } from '@/shared/ui/Badge';
import { Button } from '@/shared/ui/Button';
import { Card } from '@/shared/ui/Card';
import { Input } from '@/shared/ui/Input';
import { kDataAreas, keyRoles, providerInfo, type AiKeyRow } from '../providers';
import { deleteAiKey, patchAiKey, useAiKeys, useAiRefresh } from './aiSettingsApi';
import { AddKeyForm } from './AddKeyForm';

const truthy = (v: unknown) => v === true || v === 1;

function ModelField({ label, value, onSave }: { label: string; value: string; onSave: (v: string) => void }) {
  const [text, setText] = useState(value);
  return (
    <label className="block text-xs text-fg-muted">
      {label}
      <Input value={text} onChange={(e) => setText(e.target.value)} onBlur={() => (text !== value ? onSave(text.trim()) : null)} />
    </label>
  );
}

function KeyCard({ area, k, roles, onChanged }: { area: AreaRow; k: AiKeyRow; roles: { standard: string | null; search: string | null }; onChanged: () => void }) {
  const { confirm, toast } = useFeedback();
  const showError = useErrorToast();
  const systemwide = k.unternehmen_id === null;
  const info = providerInfo(k.provider);
  const allowed = k.allowed_data ?? [];
  const run = async (work: () => Promise<void>) => {
    try {
      await work();
      onChanged();
    } catch (e) {
      showError(e);
    }
  };
  const role =
    k.id === roles.standard && k.id === roles.search
      ? 'Beantwortet alle KI-Anfragen und erzeugt die Vektoren der semantischen Suche.'
      : k.id === roles.standard
        ? 'Beantwortet alle KI-Anfragen des Unternehmens.'
        : k.id === roles.search
          ? 'Erzeugt die Vektoren der semantischen Suche.'
          : 'Reserve: springt ein, wenn du ihn als Standard wählst.';
  return (
    <div className="rounded-vk border border-line p-3" data-testid="ki-schluessel">
      <div className="flex flex-wrap items-center gap-2">
        <span className="font-medium text-fg">{k.label}</span>
        {systemwide ? <Badge>systemweit</Badge> : null}
        {k.id === roles.standard ? <Badge tone="accent">Standard</Badge> : null}
        {k.id === roles.search ? <Badge tone="success">semantische Suche</Badge> : null}
      </div>
      <p className="mt-1 text-sm text-fg-muted">{role}</p>
      <p className="mt-1 text-xs text-fg-muted">
        {info.label} · …{k.hint}
        {k.last_used_at ? ` · zuletzt genutzt ${formatDate(today(new Date(k.last_used_at)))}` : ''}
      </p>
      {systemwide ? null : (
        <div className="mt-3 grid gap-3">
          <div className="flex flex-wrap gap-2">
            {k.id !== roles.standard && !truthy(k.is_default) ? (
              <Button variant="secondary" onClick={() => run(() => patchAiKey(area, k.id, { is_default: true }))}>
                Als Standard verwenden
              </Button>
            ) : null}
            <Button
              variant="danger"
              onClick={async () => {
                const ok = await confirm({
                  title: `Schlüssel „${k.label}" löschen?`,
                  message: 'Alle KI-Funktionen, die ihn nutzen, stehen danach still.',
                  confirmLabel: 'Löschen',
                  variant: 'danger',
                });
                if (ok) await run(async () => {
                  await deleteAiKey(area, k.id);
                  toast('Schlüssel gelöscht.', 'success');
                });
              }}
            >
              Löschen
            </Button>
          </div>
          <div className="grid gap-2 sm:grid-cols-3">
            <ModelField label="Schnelles Modell" value={k.models?.fast ?? info.fast} onSave={(fast) => run(() => patchAiKey(area, k.id, { models: { ...k.models, fast } }))} />
            <ModelField label="Starkes Modell" value={k.models?.smart ?? info.smart} onSave={(smart) => run(() => patchAiKey(area, k.id, { models: { ...k.models, smart } }))} />
            {info.embeds ? (
              <ModelField label="Modell für die semantische Suche" value={k.models?.embed ?? ''} onSave={(embed) => run(() => patchAiKey(area, k.id, { models: { ...k.models, embed } }))} />
            ) : (
              <p className="text-xs text-fg-muted">Dieser Anbieter erzeugt keine Vektoren — für die semantische Suche braucht es einen zweiten Schlüssel.</p>
            )}
          </div>
          <fieldset>
            <legend className="text-sm font-medium text-fg">Was darf dieser Anbieter sehen?</legend>
            <p className="text-xs text-fg-muted">Was hier abgewählt ist, verlässt dein System nicht — die Anfrage wird abgewiesen, bevor sie den Server verlässt.</p>
            <div className="mt-1 flex flex-wrap gap-3">
              {kDataAreas.map((a) => (
                <label key={a.key} className="flex items-center gap-1 text-sm text-fg">
                  <input
                    type="checkbox"
                    checked={allowed.includes(a.key)}
                    onChange={(e) =>
                      run(() => patchAiKey(area, k.id, { allowed_data: e.target.checked ? [...allowed, a.key] : allowed.filter((x) => x !== a.key) }))
                    }
                  />
                  {a.label}
                </label>
              ))}
            </div>
          </fieldset>
        </div>
      )}
    </div>
  );
}

export function KeysSection({ area }: { area: AreaRow }) {
  const keys = useAiKeys(area);
  const refresh = useAiRefresh(area);
  const [adding, setAdding] = useState(false);
  return (
    <Card title="Schlüssel">
      <p className="mb-3 text-sm text-fg-muted">
        Du bringst deinen eigenen Schlüssel mit und zahlst direkt bei deinem Anbieter — kein Aufschlag, keine Zwischenstation. Der Standard-Schlüssel beantwortet
        alle KI-Anfragen; die semantische Suche nutzt den ersten Schlüssel, der Vektoren erzeugen kann. Ein Schlüssel gilt für das ganze Unternehmen.
      </p>
      <QueryState query={keys} what="KI-Schlüssel" isEmpty={() => false}>
        {(rows) => {
          const roles = keyRoles(rows);
          return (
            <div className="grid gap-3">
              {rows.length === 0 ? (
                <p className="text-sm text-fg-muted">Noch kein Schlüssel hinterlegt. Bis dahin bleiben Assistent, Entwürfe und Belegerkennung deaktiviert.</p>
              ) : (
                rows.map((k) => <KeyCard key={k.id} area={area} k={k} roles={roles} onChanged={refresh} />)
              )}
              {rows.some((k) => k.provider === 'groq') ? null : (
                <p className="text-xs text-fg-muted">
                  Tipp: Ein kostenloser Groq-Schlüssel reicht für leichte Aufgaben wie Übersetzen, Vorsortieren und Kategorisieren —{' '}
                  <a className="underline" href="https://console.groq.com/keys" target="_blank" rel="noreferrer">
                    Schlüssel bei Groq anlegen
                  </a>
                  .
                </p>
              )}
              {adding ? (
                <AddKeyForm area={area} onDone={() => { setAdding(false); refresh(); }} onCancel={() => setAdding(false)} />
              ) : (
                <div>
                  <Button onClick={() => setAdding(true)}>KI-Schlüssel hinzufügen</Button>
                </div>
              )}
            </div>
          );
        }}
      </QueryState>
    </Card>
  );
}
