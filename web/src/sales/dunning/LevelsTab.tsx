// "Mahnstufen": one card per level of the company, "Stufe ⟨n⟩ anlegen" up to five, and
// the base-rate card.
import { useState } from 'react';
import type { AreaRow } from '@/core/company/rows';
import { may, useRights } from '@/core/frame/rights';
import { useErrorToast } from '@/shared/feedback/feedbackContext';
import { QueryState } from '@/shared/QueryState';
import { Button } from '@/shared/ui/Button';
import { BaseRateCard } from './BaseRateCard';
import { useDunningActions, useLevels } from './dunningApi';
import { LevelCard } from './LevelCard';

export function LevelsTab({ area }: { area: AreaRow }) {
  const query = useLevels(area);
  const rights = useRights(area.id);
  const actions = useDunningActions(area);
  const showError = useErrorToast();
  const [adding, setAdding] = useState(false);
  const mayEdit = may(rights.data, 'invoices', 'edit');
  return (
    <div className="space-y-4">
      <p className="text-sm text-fg-muted">Jede Stufe greift, wenn eine Rechnung so viele Tage überfällig ist — und die vorige Stufe gelaufen ist.</p>
      <QueryState query={query} what="Mahnstufen" empty="Noch keine Mahnstufe angelegt.">
        {(levels) => (
          <div className="space-y-4">
            {levels.map((l) => (
              <LevelCard key={`${l.id}-${l.level}`} level={l} editable={mayEdit} onSave={(values) => actions.saveLevel(l.id, values)} />
            ))}
          </div>
        )}
      </QueryState>
      {mayEdit && query.data && query.data.length < 5 ? (
        <Button
          disabled={adding}
          onClick={() => {
            const n = Math.max(0, ...query.data.map((l) => l.level)) + 1;
            setAdding(true);
            actions
              .saveLevel(null, {
                level: n,
                name: `${n}. Mahnung`,
                days_after_due: 14 * n,
                fee_cents: 0,
                interest_percent: 0,
                active: true,
                subject: 'Mahnung zu Rechnung {{nummer}}',
                body: 'Sehr geehrte Damen und Herren,\n\ndie Rechnung {{nummer}} vom {{datum}} über {{betrag}} ist weiterhin offen.\n\nIch bitte Sie, den Gesamtbetrag von {{gesamt}} bis zum {{frist}} zu überweisen.\n\nMit freundlichen Grüßen',
              })
              .catch(showError)
              .finally(() => setAdding(false));
          }}
        >
          Stufe {Math.max(0, ...query.data.map((l) => l.level)) + 1} anlegen
        </Button>
      ) : null}
      <BaseRateCard area={area} />
    </div>
  );
}
