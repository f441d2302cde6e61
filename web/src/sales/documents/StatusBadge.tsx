import { Badge } from '../../shared/ui/Badge';
import { kStatusBadge, type EffectiveStatus } from './documentRules';

export function StatusBadge({ status }: { status: EffectiveStatus }) {
  const b = kStatusBadge[status] ?? kStatusBadge.draft;
  return <Badge tone={b.tone}>{b.label}</Badge>;
}
