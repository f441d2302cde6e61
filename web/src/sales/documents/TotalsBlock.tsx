// The figures as the server computed them; the client adds nothing up.
import { formatEur, type Cents } from '../../shared/money';
import { taxGroupLabel, type DocumentRow } from './documentRules';
import { useFrame } from '../../core/frame/frameContext';
import { useCompanyFacts } from './documentsApi';

export function TotalsBlock({ d }: { d: DocumentRow }) {
  const { area } = useFrame();
  const facts = useCompanyFacts(area);
  const small = facts.data?.small_business ?? false;
  const row = (label: string, value: number, strong = false) => (
    <div className={'flex justify-between gap-6 ' + (strong ? 'font-semibold' : '')}>
      <dt>{label}</dt>
      <dd className="tabular-nums">{formatEur(value as Cents)}</dd>
    </div>
  );
  return (
    <dl aria-label="Summen" className="ml-auto w-full max-w-sm space-y-1 text-sm">
      {row('Nettobetrag', d.total_net_cents)}
      {small ? null : (d.tax_groups ?? []).map((g) => <div key={g.tax_category}>{row(taxGroupLabel(g), g.tax)}</div>)}
      {row('Gesamtbetrag', d.total_gross_cents, true)}
      {d.paid_cents > 0 ? (
        <>
          {row('Bezahlt', d.paid_cents)}
          {row('Offen', d.open_cents)}
        </>
      ) : null}
    </dl>
  );
}
