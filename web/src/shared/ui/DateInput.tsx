// The one date field: shows and reads TT.MM.JJJJ whatever the browser's language (a
// native date input follows the browser and showed mm/dd/yyyy in an English one). The
// typed text is taken when the field is left or Enter is pressed; a text that is no
// real day is refused, the field shows its previous value again and says why.
import { useEffect, useRef, useState, type InputHTMLAttributes, type KeyboardEvent } from 'react';
import { formatDate, parseCivilDate, parseGermanDate, type CivilDate } from '../dates';
import { Input } from './Input';

export interface DateInputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'defaultValue' | 'onChange' | 'onBlur' | 'type'> {
  /** The stored day ("YYYY-MM-DD"); empty or null for none. */
  value: string | null | undefined;
  /** Called with the new day, or null when the field was emptied, only when it changed. */
  onCommit: (value: CivilDate | null) => void;
  /** May the field be left empty? Otherwise an emptied field returns to its value. */
  allowEmpty?: boolean;
}

function shown(value: string | null | undefined): string {
  const day = value ? parseCivilDate(value) : null;
  return day ? formatDate(day) : '';
}

export function DateInput({ value, onCommit, allowEmpty = true, className, onKeyDown, ...rest }: DateInputProps) {
  const ref = useRef<HTMLInputElement>(null);
  const [text, setText] = useState(() => shown(value));
  const [refused, setRefused] = useState<string | null>(null);
  // Follows the stored value, but never while the person is typing.
  useEffect(() => {
    if (document.activeElement !== ref.current) setText(shown(value));
  }, [value]);

  const commit = () => {
    const typed = text.trim();
    const before = value ? parseCivilDate(value) : null;
    if (typed === '') {
      setRefused(null);
      if (!allowEmpty) return setText(shown(value));
      if (before !== null) onCommit(null);
      return;
    }
    const day = parseGermanDate(typed);
    if (!day) {
      setRefused(typed);
      setText(shown(value));
      return;
    }
    setRefused(null);
    setText(formatDate(day));
    if (day !== before) onCommit(day);
  };

  const describedBy = refused !== null && rest.id ? `${rest.id}-fehler` : undefined;
  return (
    <>
      <Input
        ref={ref}
        {...rest}
        type="text"
        autoComplete="off"
        placeholder={rest.placeholder ?? 'TT.MM.JJJJ'}
        className={className}
        value={text}
        aria-invalid={refused !== null || undefined}
        aria-describedby={describedBy}
        onChange={(e) => setText(e.target.value)}
        onBlur={commit}
        onKeyDown={(e: KeyboardEvent<HTMLInputElement>) => {
          if (e.key === 'Enter') commit();
          onKeyDown?.(e);
        }}
      />
      {refused !== null ? (
        <span id={describedBy} role="alert" className="mt-1 block text-xs text-danger">
          „{refused}“ ist kein gültiges Datum — bitte als TT.MM.JJJJ eingeben.
        </span>
      ) : null}
    </>
  );
}
