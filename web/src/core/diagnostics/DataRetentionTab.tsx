// Settings tab "Daten & Aufbewahrung": how much of the database is used, and the rules
// that remove old items per category. Nothing is removed until a rule is switched on.
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { clientForArea } from '@/core/backend/clientRegistry';
import { useFrame } from '@/core/frame/frameContext';
import { dataOrThrow } from '@/shared/backendError';
import { formatDate, today } from '@/shared/dates';
import { useErrorToast, useFeedback } from '@/shared/feedback/feedbackContext';
import { QueryState } from '@/shared/QueryState';
import { Button } from '@/shared/ui/Button';
import { kRetentionCategories, parseDays, type RetentionCategory, type RetentionRule, ruleText } from './retention';
import { kQuotaMb, usageLevel, usageSizeText } from './sizes';

interface Usage {
  bytes_gesamt: number;
  bytes_mail: number;
  mails: number;
  bytes_embeddings: number;
}

const kBar: Record<string, string> = { gut: 'bg-success', achtung: 'bg-warning', voll: 'bg-danger' };

function UsageCard({ areaId }: { areaId: string }) {
  const usage = useQuery({
    queryKey: ['datenbank_nutzung', areaId],
    staleTime: 300_000,
    queryFn: async (): Promise<Usage[]> => dataOrThrow(await clientForArea(areaId).rpc('datenbank_nutzung')) as Usage[],
  });
  return (
    <section className="space-y-2 rounded-vk border border-line p-3 text-sm" aria-label="Datenbank">
      <h2 className="font-semibold text-fg">Datenbank</h2>
      <QueryState query={usage} what="Die Datenbanknutzung" empty="Keine Zahlen.">
        {(rows) => {
          const u = rows[0];
          if (!u) return null;
          const { percent, level } = usageLevel(u.bytes_gesamt);
          return (
            <div className="space-y-1">
              <p>
                <span className="font-medium">{usageSizeText(u.bytes_gesamt)}</span> von {kQuotaMb} MB (Gratis-Tarif)
              </p>
              <div className="h-2 w-full overflow-hidden rounded-full bg-subtle" role="progressbar" aria-valuenow={percent} aria-valuemin={0} aria-valuemax={100}>
                <div className={`h-full ${kBar[level]}`} style={{ width: `${Math.min(100, percent)}%` }} />
              </div>
              <p className="text-xs text-fg-muted">{percent} % belegt</p>
              {level !== 'gut' ? (
                <p className="text-xs text-warning">Der Platz wird knapp: alte Mails aufräumen (Papierkorb, Spam) oder einen grösseren Tarif wählen.</p>
              ) : null}
              <p className="text-xs text-fg-muted">
                {usageSizeText(u.bytes_mail)} Mail ({u.mails} Nachrichten) · {usageSizeText(u.bytes_embeddings)} KI-Suchindex
              </p>
            </div>
          );
        }}
      </QueryState>
    </section>
  );
}

function RuleEditor({ areaId, category, rule, onDone }: { areaId: string; category: RetentionCategory; rule: RetentionRule | undefined; onDone: () => void }) {
  const knowsRead = kRetentionCategories.find((c) => c.key === category)?.onlyRead ?? false;
  const [days, setDays] = useState(String(rule?.tage ?? 90));
  const [onlyRead, setOnlyRead] = useState(rule ? rule.nur_gelesene === true || rule.nur_gelesene === 1 : true);
  const [preview, setPreview] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const showError = useErrorToast();
  const { toast } = useFeedback();
  const queryClient = useQueryClient();
  const parsed = parseDays(days);
  const ask = async () => {
    if (parsed === null) return;
    try {
      const r = dataOrThrow(
        await clientForArea(areaId).rpc('aufbewahrung_vorschau', { p_workspace_id: areaId, p_kategorie: category, p_tage: parsed, p_nur_gelesene: onlyRead }),
      ) as { anzahl: number; hinweis: string | null };
      setPreview(r.hinweis ?? (r.anzahl === 0 ? 'Aktuell nichts.' : `Aktuell ${r.anzahl}.`));
    } catch (e) {
      showError(e);
    }
  };
  const save = async () => {
    if (parsed === null) return;
    setBusy(true);
    try {
      const client = clientForArea(areaId);
      const values = { tage: parsed, nur_gelesene: onlyRead, aktiv: true };
      if (rule) dataOrThrow(await client.from('aufbewahrung_regeln').update(values).eq('id', rule.id).select('id'));
      else dataOrThrow(await client.from('aufbewahrung_regeln').insert({ workspace_id: areaId, kategorie: category, ...values }).select('id'));
      toast('Gespeichert.', 'success');
      await queryClient.invalidateQueries({ queryKey: ['aufbewahrung_regeln', areaId] });
      onDone();
    } catch (e) {
      showError(e);
    } finally {
      setBusy(false);
    }
  };
  return (
    <div className="mt-2 space-y-2 rounded-vk border border-line p-3">
      <label className="block text-sm">
        älter als (Tage)
        <input className="ml-2 w-24 rounded-vk border border-line bg-surface px-2 py-1" inputMode="numeric" value={days} onChange={(e) => setDays(e.target.value)} />
      </label>
      {parsed === null ? <p className="text-xs text-danger">Bitte eine ganze Zahl ab 1 eingeben.</p> : null}
      {knowsRead ? (
        <label className="flex items-center gap-2 text-sm">
          <input type="checkbox" checked={onlyRead} onChange={(e) => setOnlyRead(e.target.checked)} />
          nur gelesene
        </label>
      ) : null}
      <div className="flex flex-wrap items-center gap-2">
        <Button size="sm" variant="secondary" disabled={parsed === null} onClick={() => void ask()}>
          Was würde gelöscht?
        </Button>
        {preview ? <span className="text-sm text-fg-muted">{preview}</span> : null}
      </div>
      <div className="flex gap-2">
        <Button size="sm" disabled={busy || parsed === null} onClick={() => void save()}>
          {rule && (rule.aktiv === true || rule.aktiv === 1) ? 'Speichern' : 'Aktivieren'}
        </Button>
        <Button size="sm" variant="ghost" onClick={onDone}>
          Abbrechen
        </Button>
      </div>
    </div>
  );
}

function RetentionCard({ areaId }: { areaId: string }) {
  const rules = useQuery({
    queryKey: ['aufbewahrung_regeln', areaId],
    queryFn: async () => dataOrThrow(await clientForArea(areaId).from('aufbewahrung_regeln').select('*').eq('workspace_id', areaId)) as RetentionRule[],
  });
  const [editing, setEditing] = useState<RetentionCategory | null>(null);
  const showError = useErrorToast();
  const queryClient = useQueryClient();
  const turnOff = async (rule: RetentionRule) => {
    try {
      dataOrThrow(await clientForArea(areaId).from('aufbewahrung_regeln').update({ aktiv: false }).eq('id', rule.id).select('id'));
      await queryClient.invalidateQueries({ queryKey: ['aufbewahrung_regeln', areaId] });
    } catch (e) {
      showError(e);
    }
  };
  return (
    <section className="space-y-2 rounded-vk border border-line p-3 text-sm" aria-label="Aufbewahrung & Auto-Löschen">
      <h2 className="font-semibold text-fg">Aufbewahrung & Auto-Löschen</h2>
      <p className="text-xs text-fg-muted">Nichts hiervon läuft automatisch, bis du es hier einstellst. Ein Lauf jede Nacht löscht, was älter ist als die Frist.</p>
      <QueryState query={rules} what="Die Aufbewahrungsregeln" isEmpty={() => false}>
        {(list) => (
          <ul className="divide-y divide-line">
            {kRetentionCategories.map((c) => {
              const rule = list.find((r) => r.kategorie === c.key);
              const active = rule && (rule.aktiv === true || rule.aktiv === 1);
              return (
                <li key={c.key} className="py-2">
                  <div className="flex flex-wrap items-center gap-2">
                    <span className="font-medium text-fg">{c.label}</span>
                    <span className="text-fg-muted">{ruleText(rule)}</span>
                    <span className="flex-1" />
                    {active ? (
                      <>
                        <Button size="sm" variant="secondary" onClick={() => setEditing(c.key)}>
                          Bearbeiten
                        </Button>
                        <Button size="sm" variant="ghost" onClick={() => void turnOff(rule)}>
                          Löschen
                        </Button>
                      </>
                    ) : (
                      <Button size="sm" variant="secondary" onClick={() => setEditing(c.key)}>
                        Frist einstellen
                      </Button>
                    )}
                  </div>
                  {active && rule.zuletzt_lauf ? (
                    <p className="text-xs text-fg-muted">
                      zuletzt {formatDate(today(new Date(rule.zuletzt_lauf)))}: {rule.zuletzt_geloescht ?? 0} entfernt
                    </p>
                  ) : null}
                  {editing === c.key ? <RuleEditor areaId={areaId} category={c.key} rule={rule} onDone={() => setEditing(null)} /> : null}
                </li>
              );
            })}
          </ul>
        )}
      </QueryState>
    </section>
  );
}

export default function DataRetentionTab() {
  const { area } = useFrame();
  return (
    <div className="space-y-4">
      <UsageCard areaId={area.id} />
      <RetentionCard areaId={area.id} />
    </div>
  );
}
