// Type-ahead in selects and menus: letters typed close together search by prefix.

export const TYPE_AHEAD_MS = 600;

export interface TypeAheadEntry {
  label: string;
  disabled?: boolean;
}

export class TypeAhead {
  private text = '';
  private last = -Infinity;

  /** The index to move to after typing `char` at time `now`, or -1 when nothing matches. */
  find(char: string, now: number, entries: readonly TypeAheadEntry[], current: number): number {
    this.text = now - this.last <= TYPE_AHEAD_MS ? this.text + char : char;
    this.last = now;
    const chars = [...this.text];
    const search = (chars.every((c) => c.toLowerCase() === chars[0].toLowerCase()) ? chars[0] : this.text).toLowerCase();
    const count = entries.length;
    for (let step = 1; step <= count; step++) {
      const index = (((current + step) % count) + count) % count;
      const entry = entries[index];
      if (!entry.disabled && entry.label.toLowerCase().startsWith(search)) return index;
    }
    return -1;
  }
}

/** A key that types a character: one printable character without Ctrl, Meta or Alt. */
export function isPrintable(event: { key: string; ctrlKey: boolean; metaKey: boolean; altKey: boolean }): boolean {
  return [...event.key].length === 1 && event.key !== ' ' && !event.ctrlKey && !event.metaKey && !event.altKey;
}
