// The free-text firm field of the contact form: suggestions while typing (at most 8,
// arrows, Enter, Escape), and the note that an unknown name becomes a new firm on saving.
import { useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { useEscape } from '../../shared/feedback/escapeStack';
import { Input } from '../../shared/ui/Input';
import { companySuggestions } from './addressRules';

export function CompanyPicker({ id, value, onChange, names }: { id: string; value: string; onChange: (v: string) => void; names: string[] }) {
  const listId = useId();
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(0);
  const closeTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => (closeTimer.current ? clearTimeout(closeTimer.current) : undefined), []);
  const suggestions = companySuggestions(names, value);
  const shown = open && suggestions.length > 0;
  const typed = value.trim();
  // While the list is open, Escape closes the list only, not the form around it.
  useEscape(() => setOpen(false), shown);
  const known = typed === '' || names.some((n) => n.toLowerCase() === typed.toLowerCase());

  const take = (name: string) => {
    onChange(name);
    setOpen(false);
  };
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (!shown) return;
    if (e.key === 'ArrowDown') {
      e.preventDefault();
      setActive((a) => Math.min(a + 1, suggestions.length - 1));
    } else if (e.key === 'ArrowUp') {
      e.preventDefault();
      setActive((a) => Math.max(a - 1, 0));
    } else if (e.key === 'Enter') {
      e.preventDefault();
      take(suggestions[Math.min(active, suggestions.length - 1)]!);
    }
  };

  return (
    <div className="relative">
      <Input
        id={id}
        value={value}
        autoComplete="off"
        role="combobox"
        aria-expanded={shown}
        aria-controls={listId}
        placeholder="Firma suchen oder neu anlegen…"
        onChange={(e) => {
          onChange(e.target.value);
          setOpen(true);
          setActive(0);
        }}
        onFocus={() => setOpen(true)}
        onBlur={() => {
          closeTimer.current = setTimeout(() => setOpen(false), 150);
        }}
        onKeyDown={onKeyDown}
      />
      {shown ? (
        <ul id={listId} role="listbox" className="absolute z-10 mt-1 w-full overflow-hidden rounded-vk border border-line bg-surface shadow-lg">
          {suggestions.map((name, i) => (
            <li
              key={name}
              role="option"
              aria-selected={i === active}
              className={'cursor-pointer px-3 py-1.5 text-sm ' + (i === active ? 'bg-subtle' : '')}
              onMouseDown={(e) => {
                e.preventDefault();
                take(name);
              }}
            >
              {name}
            </li>
          ))}
        </ul>
      ) : null}
      {!known ? <p className="mt-1 text-xs text-fg-muted">„{typed}“ wird beim Speichern als neue Firma angelegt.</p> : null}
    </div>
  );
}
