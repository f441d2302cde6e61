// The VAT identification number with its verdict under the field: red for an unknown
// country, a wrong structure or check digit, amber where no procedure is known, muted
// with a tick when structure and check digit fit, nothing when empty. The note on the
// recapitulative statement only for numbers of other EU countries: only they enter it.
import { Check } from 'lucide-react';
import { checkVatId, vatVerdictTone } from '../../shared/vatId';
import { Input } from '../../shared/ui/Input';

const kTone = { rot: 'text-danger', gelb: 'text-warning', gueltig: 'text-fg-muted', keiner: '' } as const;

export function VatIdField({ id, value, onChange }: { id: string; value: string; onChange: (v: string) => void }) {
  const check = checkVatId(value);
  const tone = vatVerdictTone(check.verdict);
  return (
    <>
      <Input id={id} value={value} aria-invalid={tone === 'rot'} onChange={(e) => onChange(e.target.value)} />
      {tone !== 'keiner' ? (
        <p className={`mt-1 flex gap-1 text-xs ${kTone[tone]}`} data-verdict={check.verdict}>
          {tone === 'gueltig' ? <Check size={14} aria-hidden className="shrink-0" /> : null}
          <span>{check.text}</span>
        </p>
      ) : null}
      {check.euMember && check.country !== 'DE' ? (
        <p className="mt-1 text-xs text-fg-muted">
          Wird beim Festschreiben einer Rechnung als Empfängerangabe eingefroren — und ist die Grundlage der Zusammenfassenden Meldung.
        </p>
      ) : null}
    </>
  );
}
