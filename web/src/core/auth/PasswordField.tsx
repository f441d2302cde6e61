// A password field that shows the rules still missing, the strength as four bars and
// the result of the leak check.
import { Input, Label } from '../../shared/ui/Input';
import { cn } from '../../shared/ui/cn';
import { kStrengthLabels } from './passwordRules';
import type { PasswordCheck } from './usePasswordCheck';

export const kFulfilFirst = 'Bitte zuerst die Hinweise unter dem Passwortfeld erfüllen.';

export function PasswordField({
  id,
  label,
  value,
  onChange,
  check,
  autoComplete = 'new-password',
}: {
  id: string;
  label: string;
  value: string;
  onChange: (v: string) => void;
  check: PasswordCheck;
  autoComplete?: string;
}) {
  const tone = ['bg-danger', 'bg-danger', 'bg-warning', 'bg-success', 'bg-success'][check.strength];
  return (
    <div>
      <Label htmlFor={id}>{label}</Label>
      <Input id={id} type="password" autoComplete={autoComplete} value={value} onChange={(e) => onChange(e.target.value)} />
      {value ? (
        <div className="mt-2 space-y-1 text-sm" data-testid="passwort-hinweise">
          <div className="flex items-center gap-2">
            <div className="flex flex-1 gap-1" aria-hidden>
              {[1, 2, 3, 4].map((i) => (
                <span key={i} className={cn('h-1.5 flex-1 rounded-full', i <= check.strength ? tone : 'bg-subtle')} />
              ))}
            </div>
            <span className="text-xs text-fg-muted">{kStrengthLabels[check.strength]}</span>
          </div>
          {check.failures.length > 0 ? (
            <ul className="list-disc pl-5 text-danger">
              {check.failures.map((f) => (
                <li key={f}>{f}</li>
              ))}
            </ul>
          ) : check.leak === 'checking' ? (
            <p className="text-fg-muted">Wird gegen bekannte Datenlecks geprüft …</p>
          ) : check.leak === 'leaked' ? (
            <p className="text-danger">
              Dieses Passwort steht in einem bekannten Datenleck — es wird bei jedem Rateversuch als erstes probiert. Bitte ein anderes wählen.
            </p>
          ) : check.leak === 'clean' ? (
            <p className="text-success">Sieht gut aus — und steht in keinem bekannten Datenleck.</p>
          ) : check.leak === 'unchecked' ? (
            <p className="text-warning">Das Passwort ließ sich nicht gegen bekannte Datenlecks prüfen.</p>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
