// Key presses: reading them from events, matching, labels and the keys no action may take.
import type { KeyPress } from './actions';

export const MODIFIER_KEYS = ['Control', 'Shift', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'OS'];

const RESERVED_KEYS = [
  'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End', 'PageUp', 'PageDown',
  'Delete', 'Backspace', 'Escape', 'Tab', 'Enter', 'ContextMenu',
];

const BROWSER_KEYS_ALWAYS = ['F5', 'F7', 'BrowserRefresh'];
const BROWSER_KEYS_WITH_CTRL = ['r', 'p', 'f', 'g', 'u', 'j', 'h'];

export interface KeyEventLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

/** A single character in lower case; named keys as they are. */
export function normalKey(key: string): string {
  return [...key].length === 1 ? key.toLowerCase() : key;
}

export function pressOf(event: KeyEventLike): KeyPress {
  return { key: normalKey(event.key), ctrl: event.ctrlKey || event.metaKey, shift: event.shiftKey, alt: event.altKey };
}

/** Named keys and letters tell Shift apart; digits, punctuation and symbols do not. */
export function isCaseSensitive(key: string): boolean {
  if ([...key].length > 1) return true;
  return key.toLowerCase() !== key.toUpperCase();
}

export function isModifier(key: string): boolean {
  return MODIFIER_KEYS.includes(key);
}

export function matches(binding: KeyPress, press: KeyPress): boolean {
  return (
    normalKey(binding.key) === normalKey(press.key) &&
    binding.ctrl === press.ctrl &&
    binding.alt === press.alt &&
    (binding.shift === press.shift || !isCaseSensitive(binding.key))
  );
}

export function keyLabel(press: KeyPress): string {
  const parts: string[] = [];
  if (press.ctrl) parts.push('Ctrl');
  if (press.alt) parts.push('Alt');
  if (press.shift && isCaseSensitive(press.key)) parts.push('Shift');
  if (press.key === ' ') parts.push('Space');
  else if ([...press.key].length === 1) parts.push(press.key.toUpperCase());
  else parts.push(press.key);
  return parts.join('+');
}

export function isReserved(press: KeyPress): boolean {
  return RESERVED_KEYS.includes(press.key) || (press.key === 'F10' && press.shift);
}

/** Keys the browser would act on inside the editor: reload, print, find, source and the like. */
export function isBrowserKey(key: string, ctrl: boolean): boolean {
  return BROWSER_KEYS_ALWAYS.includes(key) || (ctrl && BROWSER_KEYS_WITH_CTRL.includes(normalKey(key)));
}
