import { useEffect, useState } from 'react';

/** A short confirmation that disappears after `ms`. */
export function useFlash(ms = 3000): [string | null, (text: string) => void] {
  const [text, setText] = useState<string | null>(null);
  useEffect(() => {
    if (text === null) return;
    const t = setTimeout(() => setText(null), ms);
    return () => clearTimeout(t);
  }, [text, ms]);
  return [text, setText];
}
