// An input that saves when left. It follows the stored value when that changes, but
// never while the person is typing in it, so a save of a neighbouring field that
// comes back meanwhile does not wipe what is being typed.
import { useEffect, useRef, useState, type InputHTMLAttributes, type TextareaHTMLAttributes } from 'react';

interface Common {
  value: string;
  /** Returns the text the field shows afterwards (the old one for invalid input). */
  onCommit: (text: string) => string;
}

function useFollowing(value: string) {
  const ref = useRef<HTMLInputElement & HTMLTextAreaElement>(null);
  const [text, setText] = useState(value);
  useEffect(() => {
    if (document.activeElement !== ref.current) setText(value);
  }, [value]);
  return { ref, text, setText };
}

export function EditCell({ value, onCommit, ...rest }: Common & Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange' | 'onBlur'>) {
  const { ref, text, setText } = useFollowing(value);
  return <input ref={ref} {...rest} value={text} onChange={(e) => setText(e.target.value)} onBlur={() => setText(onCommit(text))} />;
}

export function EditArea({ value, onCommit, ...rest }: Common & Omit<TextareaHTMLAttributes<HTMLTextAreaElement>, 'value' | 'onChange' | 'onBlur'>) {
  const { ref, text, setText } = useFollowing(value);
  return <textarea ref={ref} {...rest} value={text} onChange={(e) => setText(e.target.value)} onBlur={() => setText(onCommit(text))} />;
}
