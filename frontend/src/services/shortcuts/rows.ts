// The rows of the shortcut list: the actions with their current keys, then each group's fixed rows.
import { ACTIONS, FIXED_ROWS, GROUPS, MOUSE_GROUP, MOUSE_ROWS, type RowPress } from './actions';
import { isCaseSensitive } from './keys';
import { keysLabel, keysOf, type Changes } from './store';

export interface ShortcutRow {
  keys: string;
  what: string;
  presses: readonly RowPress[];
}

export interface ShortcutSection {
  title: string;
  rows: readonly ShortcutRow[];
}

export function shortcutSections(changes: Changes): ShortcutSection[] {
  const sections: ShortcutSection[] = GROUPS.map((group) => ({
    title: group,
    rows: [
      ...ACTIONS.filter((entry) => entry.group === group).map((entry) => ({
        keys: keysLabel(entry.id, changes),
        what: entry.name,
        presses: keysOf(entry.id, changes)
          .filter((press) => !press.alt)
          .map((press) => ({ key: press.key, ctrl: press.ctrl, alt: false, shift: isCaseSensitive(press.key) ? press.shift : ('either' as const) })),
      })),
      ...(FIXED_ROWS[group] ?? []),
    ],
  }));
  sections.push({ title: MOUSE_GROUP, rows: MOUSE_ROWS.map((row) => ({ ...row, presses: [] })) });
  return sections;
}
