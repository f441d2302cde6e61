// Small labelled inputs of the settings forms.
import { useId, type ReactNode } from 'react';
import { Input, Textarea } from '../../shared/ui/Input';

export function TextField({
  label,
  value,
  onChange,
  required,
  placeholder,
  hint,
  multiline,
  onBlur,
  inputMode,
  error,
}: {
  label: string;
  value: string | null | undefined;
  onChange: (v: string) => void;
  required?: boolean;
  placeholder?: string;
  hint?: ReactNode;
  multiline?: boolean;
  onBlur?: () => void;
  inputMode?: 'numeric' | 'decimal' | 'text';
  /** What is wrong with the value; shown under the field, which is marked invalid. */
  error?: string | null;
}) {
  const id = useId();
  const missing = required && !(value ?? '').trim();
  const common = {
    id,
    value: value ?? '',
    placeholder,
    onBlur,
    'aria-invalid': missing || error ? true : undefined,
  } as const;
  return (
    <div>
      <label htmlFor={id} className="mb-1 block text-sm font-medium text-fg">
        {label}
        {required ? <span className="text-danger"> *</span> : null}
      </label>
      {multiline ? (
        <Textarea {...common} onChange={(e) => onChange(e.target.value)} />
      ) : (
        <Input {...common} inputMode={inputMode} onChange={(e) => onChange(e.target.value)} />
      )}
      {error ? <p className="mt-1 text-xs text-danger">{error}</p> : null}
      {hint ? <p className="mt-1 text-xs text-fg-muted">{hint}</p> : null}
    </div>
  );
}

export function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="space-y-3">
      <h3 className="text-sm font-semibold text-fg">{title}</h3>
      <div className="grid gap-3 sm:grid-cols-2">{children}</div>
    </section>
  );
}
