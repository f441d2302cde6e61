// "Kleinunternehmer-Grenze": how much room is left below the §19 limit. It speaks for
// the first area whose company is a Kleinunternehmer; without an answer it shows no
// figure at all — a guessed one would be more dangerous than none.
import { useQuery } from '@tanstack/react-query';
import { clientForArea } from '@/core/backend/clientRegistry';
import type { AreaRow } from '@/core/company/rows';
import { useFrame } from '@/core/frame/frameContext';
import { dataOrThrow } from '@/shared/backendError';
import { cents, formatEur } from '@/shared/money';
import { Button } from '@/shared/ui/Button';
import { Card } from '@/shared/ui/Card';
import { isOver, tileSubtitle, tileTone, type SmallBusinessStatus, type Tone } from './smallBusinessTile';
import { requireCents } from './strictRead';

const kToneText: Record<Tone, string> = { akzent: 'text-accent', gut: 'text-success', warnung: 'text-warning', schlecht: 'text-danger' };
const kToneBar: Record<Tone, string> = { akzent: 'bg-accent', gut: 'bg-success', warnung: 'bg-warning', schlecht: 'bg-danger' };

function useCandidates(areas: AreaRow[], current: AreaRow) {
  return useQuery({
    queryKey: ['steuer', 'ku-kandidaten', areas.map((a) => a.id).join()],
    staleTime: 300_000,
    queryFn: async () => {
      const ids = [...new Set(areas.map((a) => a.unternehmen_id).filter((v): v is string => typeof v === 'string' && v !== ''))];
      if (ids.length === 0) return [];
      const rows = dataOrThrow(await clientForArea(current.id).from('unternehmen').select('id,name,small_business').in('id', ids)) as { id: string; name: string; small_business: boolean | number }[];
      const small = new Map(rows.filter((r) => Boolean(r.small_business)).map((r) => [r.id, r.name]));
      return areas.filter((a) => typeof a.unternehmen_id === 'string' && small.has(a.unternehmen_id)).map((a) => ({ area: a, company: small.get(a.unternehmen_id as string) ?? null }));
    },
  });
}

function useStatus(area: AreaRow | null) {
  return useQuery({
    queryKey: ['steuer', area?.id, 'ku-status'],
    enabled: area !== null,
    staleTime: 300_000,
    queryFn: async () => {
      const raw = dataOrThrow(await clientForArea(area!.id).rpc('kleinunternehmer_status', { p_workspace_id: area!.id })) as Record<string, unknown>;
      if (!raw || typeof raw !== 'object') throw new Error('kleinunternehmer_status() hat keine Zeile geliefert.');
      if (raw.small_business !== true) return { ...raw, small_business: false } as unknown as SmallBusinessStatus;
      const money = Object.fromEntries(['umsatz', 'limit', 'rest', 'vorjahr_umsatz', 'limit_vorjahr'].map((k) => [k, requireCents(raw, k)]));
      return { ...raw, ...money, prozent: raw.prozent === undefined || raw.prozent === null ? 0 : Number(raw.prozent) } as unknown as SmallBusinessStatus;
    },
  });
}

/** The tile. `hideWithoutCandidate`: a host that did not choose the tile (the start view) shows nothing while no company is a Kleinunternehmer. */
export function SmallBusinessTile({ hideWithoutCandidate = false }: { hideWithoutCandidate?: boolean }) {
  const frame = useFrame();
  const candidates = useCandidates(frame.areas, frame.area);
  const first = candidates.data?.[0] ?? null;
  const status = useStatus(first?.area ?? null);
  if (hideWithoutCandidate && (candidates.isPending || (candidates.data && candidates.data.length === 0))) return null;
  const header = (subtitle: string, tone: Tone = 'akzent') => (
    <div className="mb-2">
      <p className="font-medium">Kleinunternehmer §19</p>
      <p className={`text-xs ${kToneText[tone]}`}>{subtitle}</p>
    </div>
  );
  const settings = (label: string) => (
    <Button size="sm" onClick={() => frame.go('settings')}>
      {label}
    </Button>
  );
  let body;
  if (candidates.isPending || (first && status.isPending)) {
    body = (
      <div aria-busy="true">
        {header('lädt …')}
        <div className="h-4 w-2/3 animate-pulse rounded bg-subtle" />
        <div className="mt-2 h-3 w-1/2 animate-pulse rounded bg-subtle" />
      </div>
    );
  } else if (candidates.error || status.error) {
    body = (
      <div>
        {header('Umsatzgrenze im Blick')}
        <p className="font-medium">Stand nicht abrufbar</p>
        <p className="text-sm text-fg-muted">Die Umsatzgrenze konnte gerade nicht berechnet werden. Eine geratene Zahl wäre hier gefährlicher als keine — deshalb steht hier nichts.</p>
      </div>
    );
  } else if (!first) {
    body = (
      <div className="space-y-2">
        {header('Umsatzgrenze im Blick')}
        <p className="font-medium">Kein Kleinunternehmer-Unternehmen</p>
        <p className="text-sm text-fg-muted">Diese Kachel zeigt, wie viel Luft bis zur §19-Umsatzgrenze bleibt. Sie erscheint, sobald ein Unternehmen auf Kleinunternehmer gestellt ist — die Grenze gilt für den Betrieb, nicht für den einzelnen Bereich.</p>
        {settings('Zu den Einstellungen')}
      </div>
    );
  } else {
    const s = status.data!;
    const tone = tileTone(s);
    if (!s.small_business) {
      body = (
        <div>
          {header('keine §19-Grenze', 'gut')}
          <p className="font-medium">Regelbesteuert</p>
          <p className="text-sm text-fg-muted">{s.note || 'Dieses Unternehmen weist Umsatzsteuer aus. Die Kleinunternehmergrenzen spielen damit keine Rolle — es gibt hier nichts zu überwachen.'}</p>
        </div>
      );
    } else {
      const over = isOver(s);
      const several = new Set(candidates.data!.map((c) => c.area.unternehmen_id)).size > 1;
      const fill = Math.min(1, Math.max(0, (s.prozent ?? 0) / 100));
      body = (
        <div className="space-y-2 text-sm">
          {header(tileSubtitle(s, first.company ?? first.area.name, several, new Date().getFullYear()), tone)}
          <p>
            <span className={`text-xl font-semibold ${kToneText[tone]}`}>{formatEur(cents(s.umsatz))}</span> von {formatEur(cents(s.limit))}
          </p>
          <div className="h-3 w-full rounded bg-subtle">
            <div className={`h-3 rounded ${kToneBar[tone]}`} style={{ width: `${fill * 100}%` }} />
          </div>
          <p className="flex justify-between text-xs">
            <span>{over ? 'Grenze überschritten' : `${Math.round(s.prozent ?? 0)} % ausgeschöpft`}</span>
            <span>{over ? 'kein Puffer mehr' : `noch ${formatEur(cents(s.rest))}`}</span>
          </p>
          <div className="rounded-vk bg-subtle p-2">
            {s.stufe !== 'ok' && s.titel && <p className="font-medium">{s.titel}</p>}
            <p>
              {s.text ||
                'Wird die Grenze gerissen, ist der Umsatz, mit dem sie überschritten wird, in voller Höhe umsatzsteuerpflichtig — nicht nur der Teil darüber. Ab da schreibst du mit Umsatzsteuer; lässt du sie in der Rechnung weg, schuldest du sie dem Finanzamt trotzdem (§14c UStG).'}
            </p>
          </div>
          {!s.gruendungsjahr && s.vorjahr_umsatz > 0 && (
            <p className={s.vorjahr_umsatz > s.limit_vorjahr ? 'text-danger' : ''}>
              Vorjahr ({(s.jahr ?? new Date().getFullYear()) - 1}) {formatEur(cents(s.vorjahr_umsatz))} / {formatEur(cents(s.limit_vorjahr))}
            </p>
          )}
          {s.hinweis && <p className="text-xs text-fg-muted">{s.hinweis}</p>}
          {s.stufe !== 'ok' && settings('Zu den Steuereinstellungen')}
        </div>
      );
    }
  }
  return (
    <Card title="Kleinunternehmer-Grenze">
      <div data-kachel="kleinunternehmer">{body}</div>
    </Card>
  );
}

/** On the start view until the dashboard hosts it. */
export default function StartViewSmallBusinessTile() {
  return <SmallBusinessTile hideWithoutCandidate />;
}
