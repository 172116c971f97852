// A searchable list of grouped items (fonts, text looks): closed, a button showing the current item
// in its own face; open, a search field over the groups, steered by Up, Down, Enter and Escape.
import { useEffect, useMemo, useRef, useState } from 'react';

export interface PickerItem {
  readonly key: string;
  readonly label: string;
  /** Further words the search looks in. */
  readonly words: string;
  /** The CSS family the row is shown in. */
  readonly family: string;
}

export interface PickerGroup {
  readonly name: string;
  readonly items: readonly PickerItem[];
}

export const NOTHING_MATCHES = 'Nothing matches that.';

export function filterGroups(groups: readonly PickerGroup[], query: string): PickerGroup[] {
  const words = query.toLowerCase().split(/\s+/).filter((w) => w !== '');
  return groups
    .map((g) => ({ name: g.name, items: g.items.filter((i) => words.every((w) => `${i.label} ${i.words} ${g.name}`.toLowerCase().includes(w))) }))
    .filter((g) => g.items.length > 0);
}

export function FacePicker({ name, placeholder, groups, current, currentLabel, currentFamily, onChoose }: {
  name: string; placeholder: string; groups: readonly PickerGroup[]; current: string | null; currentLabel: string; currentFamily: string;
  onChoose: (key: string) => void;
}) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  const shown = useMemo(() => filterGroups(groups, query), [groups, query]);
  const flat = shown.flatMap((g) => g.items);
  const [at, setAt] = useState(0);
  const list = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const index = flat.findIndex((i) => i.key === current);
    setAt(Math.max(0, index));
  }, [open]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    list.current?.querySelector(`[data-index="${at}"]`)?.scrollIntoView?.({ block: 'nearest' });
  }, [at, open]);

  const choose = (key: string | undefined) => {
    setOpen(false);
    setQuery('');
    if (key !== undefined && key !== current) onChoose(key);
  };

  if (!open) {
    return <button type="button" className="face-picker-button" aria-label={`${name}: ${currentLabel}`} style={{ fontFamily: currentFamily }} onClick={() => setOpen(true)}>{currentLabel}</button>;
  }
  let index = -1;
  return (
    <div className="face-picker" onBlur={(event) => { if (!event.currentTarget.contains(event.relatedTarget as Node | null)) choose(undefined); }}>
      <input
        autoFocus
        aria-label={`${name}: type to find one`}
        placeholder={placeholder}
        value={query}
        onChange={(event) => { setQuery(event.currentTarget.value); setAt(0); }}
        onKeyDown={(event) => {
          if (event.key === 'ArrowDown') setAt(Math.min(flat.length - 1, at + 1));
          else if (event.key === 'ArrowUp') setAt(Math.max(0, at - 1));
          else if (event.key === 'Enter') choose(flat[at]?.key);
          else if (event.key === 'Escape') choose(undefined);
          else return;
          event.preventDefault();
        }}
      />
      <div className="face-picker-list" role="listbox" aria-label={name} ref={list}>
        {shown.length === 0 && <p>{NOTHING_MATCHES}</p>}
        {shown.map((g) => (
          <div key={g.name} role="group" aria-label={g.name}>
            <div className="face-picker-group">{g.name}</div>
            {g.items.map((item) => {
              index += 1;
              const i = index;
              return (
                <div key={item.key} role="option" tabIndex={-1} data-index={i} aria-selected={i === at} className={i === at ? 'is-highlighted' : undefined}
                  style={{ fontFamily: item.family }} onMouseDown={(event) => { event.preventDefault(); choose(item.key); }}>
                  {item.label}
                </div>
              );
            })}
          </div>
        ))}
      </div>
    </div>
  );
}
