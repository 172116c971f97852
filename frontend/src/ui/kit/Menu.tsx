// Menus and submenus: at a point or under an anchor, with roving focus, type-ahead and hover delays.
import { Check, ChevronRight } from 'lucide';
import type { IconNode } from 'lucide';
import { useEffect, useId, useLayoutEffect, useRef, useState } from 'react';
import { cx } from './cx';
import { Portal, usePlacement } from './Floating';
import { Icon } from './Icon';
import { placeAtPoint, placeBeside, placeSubmenu, rectOf, type Rect, type Size } from './placement';
import { isPrintable, TypeAhead } from './typeAhead';

export const SUBMENU_DELAY_MS = 150;

export interface MenuSeparator {
  kind: 'separator';
}

export interface MenuSubmenu {
  kind: 'submenu';
  label: string;
  entries: readonly MenuEntry[];
  disabled?: boolean;
}

export interface MenuItem {
  kind?: 'item';
  label: string;
  icon?: IconNode;
  shortcut?: string;
  disabled?: boolean;
  danger?: boolean;
  role?: 'checkbox' | 'radio';
  checked?: boolean;
  onSelect?: () => void;
}

export type MenuEntry = MenuSeparator | MenuSubmenu | MenuItem;

interface MenuProps {
  at?: { x: number; y: number };
  anchor?: Element | null;
  entries: readonly MenuEntry[];
  onClose: () => void;
  label: string;
}

const isSeparator = (entry: MenuEntry): entry is MenuSeparator => entry.kind === 'separator';
const isSubmenu = (entry: MenuEntry): entry is MenuSubmenu => entry.kind === 'submenu';

/** The indexes of the entries that take the focus: all but separators. */
function stops(entries: readonly MenuEntry[]): number[] {
  return entries.flatMap((entry, index) => (isSeparator(entry) ? [] : [index]));
}

export function Menu({ at, anchor, entries, onClose, label }: MenuProps) {
  const rootId = useId();
  const before = useRef<Element | null>(null);
  const closed = useRef(false);
  if (before.current === null) before.current = document.activeElement;

  const closeAll = (then?: () => void) => {
    if (closed.current) return;
    closed.current = true;
    onClose();
    const previous = before.current as HTMLElement | null;
    if (previous && previous.isConnected && typeof previous.focus === 'function') previous.focus();
    then?.();
  };
  const closeRef = useRef(closeAll);
  closeRef.current = closeAll;

  useEffect(() => {
    const onDown = (event: PointerEvent) => {
      const target = event.target as Element | null;
      if (!target?.closest?.(`[data-menu-root="${CSS.escape(rootId)}"]`)) closeRef.current();
    };
    const onLeave = () => closeRef.current();
    document.addEventListener('pointerdown', onDown, true);
    window.addEventListener('blur', onLeave);
    window.addEventListener('resize', onLeave);
    return () => {
      document.removeEventListener('pointerdown', onDown, true);
      window.removeEventListener('blur', onLeave);
      window.removeEventListener('resize', onLeave);
    };
  }, [rootId]);

  const place = (size: Size, viewport: Size) => {
    if (at) return placeAtPoint(at.x, at.y, size, viewport);
    return placeBeside(rectOf(anchor!), size, viewport, 'bottom', 4, 'start');
  };

  return <MenuList rootId={rootId} label={label} entries={entries} place={place} closeAll={closeAll} focusFirst />;
}

interface MenuListProps {
  rootId: string;
  label: string;
  entries: readonly MenuEntry[];
  place: (size: Size, viewport: Size) => { top: number; left: number };
  closeAll: (then?: () => void) => void;
  /** Closes this submenu only and gives the focus back to its row. */
  closeSelf?: () => void;
  focusFirst: boolean;
}

function MenuList({ rootId, label, entries, place, closeAll, closeSelf, focusFirst }: MenuListProps) {
  const ref = usePlacement<HTMLDivElement>(place, [entries]);
  const [current, setCurrent] = useState(() => (focusFirst ? (stops(entries)[0] ?? -1) : -1));
  const [sub, setSub] = useState<{ index: number; focus: boolean; row: Rect } | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const typeAhead = useRef(new TypeAhead());

  const clearTimer = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  useEffect(() => clearTimer, []);

  const itemAt = (index: number) => ref.current?.querySelector<HTMLElement>(`[data-index="${index}"]`) ?? null;
  const focusAt = (index: number) => {
    setCurrent(index);
    itemAt(index)?.focus();
  };

  useLayoutEffect(() => {
    if (focusFirst && current >= 0) itemAt(current)?.focus();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const openSub = (index: number, focus: boolean) => {
    const row = itemAt(index);
    if (!row) return;
    setSub({ index, focus, row: rectOf(row) });
  };

  const choose = (index: number) => {
    const entry = entries[index];
    if (!entry || isSeparator(entry) || entry.disabled) return;
    if (isSubmenu(entry)) return openSub(index, true);
    closeAll(entry.onSelect);
  };

  const move = (step: 1 | -1 | 'first' | 'last') => {
    const all = stops(entries);
    if (all.length === 0) return;
    const at = all.indexOf(current);
    let next: number;
    if (step === 'first') next = all[0];
    else if (step === 'last') next = all[all.length - 1];
    else next = all[(at === -1 ? (step === 1 ? 0 : all.length - 1) : (at + step + all.length) % all.length)];
    focusAt(next);
  };

  const onKeyDown = (event: React.KeyboardEvent<HTMLDivElement>) => {
    // Keys typed in an open submenu reach this list through the component tree; they are not ours.
    if (!event.currentTarget.contains(event.target as Node)) return;
    const key = event.key;
    const handled = () => {
      event.preventDefault();
      event.stopPropagation();
    };
    if (key === 'ArrowDown') {
      handled();
      move(1);
    } else if (key === 'ArrowUp') {
      handled();
      move(-1);
    } else if (key === 'Home') {
      handled();
      move('first');
    } else if (key === 'End') {
      handled();
      move('last');
    } else if (key === 'ArrowRight') {
      handled();
      const entry = entries[current];
      if (entry && isSubmenu(entry) && !entry.disabled) openSub(current, true);
    } else if (key === 'ArrowLeft' && closeSelf) {
      handled();
      closeSelf();
    } else if (key === 'Enter' || key === ' ') {
      handled();
      choose(current);
    } else if (key === 'Escape') {
      handled();
      if (closeSelf) closeSelf();
      else closeAll();
    } else if (key === 'Tab') {
      handled();
      closeAll();
    } else if (isPrintable(event)) {
      handled();
      const labels = entries.map((entry) => (isSeparator(entry) ? { label: '', disabled: true } : entry));
      const found = typeAhead.current.find(event.key, performance.now(), labels, current);
      if (found >= 0) focusAt(found);
    }
  };

  const hover = (index: number) => {
    if (index === current && (sub === null || sub.index === index)) return;
    focusAt(index);
    clearTimer();
    const entry = entries[index];
    if (entry && isSubmenu(entry) && !entry.disabled) timer.current = setTimeout(() => openSub(index, false), SUBMENU_DELAY_MS);
    else if (sub) timer.current = setTimeout(() => setSub(null), SUBMENU_DELAY_MS);
  };

  const subEntry = sub ? entries[sub.index] : null;
  return (
    <Portal>
      <div
        ref={ref}
        role="menu"
        aria-label={label}
        data-menu-root={rootId}
        className="menu floating"
        onKeyDown={onKeyDown}
        onPointerDown={(event) => event.stopPropagation()}
        onContextMenu={(event) => {
          event.preventDefault();
          event.stopPropagation();
        }}
      >
        {entries.map((entry, index) => {
          if (isSeparator(entry)) return <div key={index} role="separator" className="menu-separator" />;
          const submenu = isSubmenu(entry);
          const item = submenu ? null : entry;
          const role = submenu ? 'menuitem' : item!.role === 'checkbox' ? 'menuitemcheckbox' : item!.role === 'radio' ? 'menuitemradio' : 'menuitem';
          return (
            <div
              key={index}
              data-index={index}
              role={role}
              tabIndex={index === current ? 0 : -1}
              aria-disabled={entry.disabled || undefined}
              aria-haspopup={submenu ? 'menu' : undefined}
              aria-expanded={submenu ? sub?.index === index : undefined}
              aria-checked={item?.role ? Boolean(item.checked) : undefined}
              className={cx('menu-item', item?.danger && 'is-danger', entry.disabled && 'is-disabled')}
              onPointerMove={() => hover(index)}
              onClick={() => choose(index)}
            >
              <span className="menu-mark">
                {item?.role && item.checked ? <Icon icon={Check} size={14} /> : item?.icon ? <Icon icon={item.icon} size={14} /> : null}
              </span>
              <span className="menu-label">{entry.label}</span>
              {item?.shortcut && <span className="menu-shortcut">{item.shortcut}</span>}
              {submenu && <Icon icon={ChevronRight} size={14} className="menu-arrow" />}
            </div>
          );
        })}
      </div>
      {sub && subEntry && isSubmenu(subEntry) && (
        <MenuList
          key={sub.index}
          rootId={rootId}
          label={subEntry.label}
          entries={subEntry.entries}
          place={(size, viewport) => placeSubmenu(sub.row, size, viewport)}
          closeAll={closeAll}
          closeSelf={() => {
            const index = sub.index;
            setSub(null);
            focusAt(index);
          }}
          focusFirst={sub.focus}
        />
      )}
    </Portal>
  );
}
