// Ctrl/Cmd+K: jump, create or search. Commands first, then from two characters on the
// server's search hits in the active area.
import * as Dialog from '@radix-ui/react-dialog';
import { useQuery } from '@tanstack/react-query';
import { Search } from 'lucide-react';
import { useEffect, useMemo, useState, type KeyboardEvent } from 'react';
import { dataOrThrow } from '../../shared/backendError';
import { useEscape } from '../../shared/feedback/escapeStack';
import { homeClient } from '../backend/clientRegistry';
import { filterCommands, kHitTypeLabels, paletteCommands, type PaletteCommand, type SearchHit } from './paletteEntries';
import type { ViewEntry } from './viewTable';

type Row = { kind: 'command'; command: PaletteCommand } | { kind: 'hit'; hit: SearchHit };

function useDebounced(value: string, ms: number): string {
  const [v, setV] = useState(value);
  useEffect(() => {
    const t = setTimeout(() => setV(value), ms);
    return () => clearTimeout(t);
  }, [value, ms]);
  return v;
}

export function CommandPalette({
  areaId,
  visible,
  onClose,
  onRun,
  onOpenHit,
}: {
  areaId: string;
  visible: readonly ViewEntry[];
  onClose: () => void;
  onRun: (target: string) => void;
  onOpenHit: (hit: SearchHit) => void;
}) {
  const [text, setText] = useState('');
  const [index, setIndex] = useState(0);
  const query = useDebounced(text.trim(), 200);
  useEscape(onClose);

  const search = useQuery({
    queryKey: ['search', areaId, query],
    enabled: query.length >= 2,
    staleTime: 10_000,
    queryFn: async () => dataOrThrow(await homeClient().rpc('search', { p_workspace_id: areaId, p_query: query })) as SearchHit[],
  });

  const rows: Row[] = useMemo(() => {
    const commands = filterCommands(paletteCommands(visible), text).map((command) => ({ kind: 'command' as const, command }));
    const hits = query.length >= 2 && text.trim().length >= 2 ? (search.data ?? []).map((hit) => ({ kind: 'hit' as const, hit })) : [];
    return [...commands, ...hits];
  }, [visible, text, query, search.data]);

  const run = (row: Row | undefined) => {
    if (!row) return;
    onClose();
    if (row.kind === 'command') onRun(row.command.target);
    else onOpenHit(row.hit);
  };

  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key === 'ArrowDown') {
      e.preventDefault();
      setIndex((i) => Math.min(rows.length - 1, i + 1));
    } else if (e.key === 'ArrowUp') {
      e.preventDefault();
      setIndex((i) => Math.max(0, i - 1));
    } else if (e.key === 'Enter' && !e.nativeEvent.isComposing) {
      e.preventDefault();
      run(rows[index]);
    }
  };

  const searched = text.trim().length >= 2 && search.isSuccess;
  return (
    <Dialog.Root open onOpenChange={(o) => (o ? null : onClose())}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content
          onEscapeKeyDown={(e) => e.preventDefault()}
          aria-describedby={undefined}
          className="fixed left-1/2 top-[12vh] z-50 w-[min(40rem,calc(100vw-2rem))] -translate-x-1/2 overflow-hidden rounded-vk border border-line bg-surface shadow-2xl"
        >
          <Dialog.Title className="sr-only">Befehlspalette</Dialog.Title>
          <div className="flex items-center gap-2 border-b border-line px-3">
            <Search size={16} aria-hidden className="text-fg-muted" />
            <input
              autoFocus
              value={text}
              onChange={(e) => {
                setText(e.target.value);
                setIndex(0);
              }}
              onKeyDown={onKeyDown}
              placeholder="Springen, anlegen oder suchen…"
              aria-label="Springen, anlegen oder suchen…"
              className="h-11 flex-1 bg-transparent text-sm text-fg outline-none"
            />
          </div>
          <ul role="listbox" className="max-h-[60vh] overflow-auto p-1" data-testid="palette-liste">
            {rows.map((row, i) => {
              const label = row.kind === 'command' ? row.command.label : row.hit.title?.trim() || '(ohne Titel)';
              const hint = row.kind === 'command' ? row.command.hint : (kHitTypeLabels[row.hit.entity_type] ?? row.hit.entity_type);
              return (
                <li key={row.kind === 'command' ? row.command.key : `${row.hit.entity_type}:${row.hit.entity_id}`}>
                  <button
                    type="button"
                    role="option"
                    aria-selected={i === index}
                    onMouseEnter={() => setIndex(i)}
                    onClick={() => run(row)}
                    className={'flex w-full items-center gap-3 rounded-vk px-3 py-2 text-left text-sm ' + (i === index ? 'bg-subtle' : '')}
                  >
                    <span className="min-w-0 flex-1">
                      <span className="block truncate text-fg">{label}</span>
                      {row.kind === 'hit' && row.hit.subtitle ? <span className="block truncate text-xs text-fg-muted">{row.hit.subtitle}</span> : null}
                    </span>
                    <span className="text-xs text-fg-muted">{hint}</span>
                  </button>
                </li>
              );
            })}
          </ul>
          {rows.length === 0 ? (
            <p className="px-4 pb-4 text-sm text-fg-muted">
              {searched ? `Nichts gefunden für „${text.trim()}“.` : 'Tippe, um zu suchen.'}
            </p>
          ) : null}
          {search.isError ? <p className="px-4 pb-3 text-xs text-danger">Die Suche ist gerade nicht erreichbar.</p> : null}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
