// The user's changes to the keys, kept under `durira:shortcuts`, and the rules that act on them.
import { Emitter, type Unsubscribe } from '../../base/lifecycle';
import { readKey, writeKey } from '../preferences/storage';
import { ACTIONS, actionById, type ActionId, type KeyPress, type ShortcutAction } from './actions';
import { isBrowserKey, isModifier, isReserved, keyLabel, matches, normalKey, pressOf, type KeyEventLike } from './keys';

export const SHORTCUTS_KEY = 'durira:shortcuts';

export const HOLD_THE_KEYS = 'Hold the keys, then press one more.';

export type Changes = Readonly<Record<ActionId, readonly KeyPress[]>>;

function isPress(value: unknown): value is KeyPress {
  if (typeof value !== 'object' || value === null) return false;
  const { key, ctrl, shift, alt } = value as Record<string, unknown>;
  return typeof key === 'string' && key !== '' && typeof ctrl === 'boolean' && typeof shift === 'boolean' && typeof alt === 'boolean';
}

/** Reads a stored text: unknown ids and lists with any invalid press are dropped; bad JSON is no change. */
export function parseChanges(text: string | null): Changes {
  if (text === null) return {};
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return {};
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return {};
  const changes: Record<ActionId, KeyPress[]> = {};
  for (const [id, presses] of Object.entries(value)) {
    if (!actionById(id) || !Array.isArray(presses) || !presses.every(isPress)) continue;
    changes[id] = presses.map(({ key, ctrl, shift, alt }) => ({ key, ctrl, shift, alt }));
  }
  return changes;
}

let cachedText: string | null | undefined;
let cached: Changes = {};
const changed = new Emitter();

export function readChanges(): Changes {
  const text = readKey(SHORTCUTS_KEY);
  if (text !== cachedText) {
    cachedText = text;
    cached = parseChanges(text);
  }
  return cached;
}

function writeChanges(changes: Changes): void {
  writeKey(SHORTCUTS_KEY, Object.keys(changes).length === 0 ? null : JSON.stringify(changes));
  changed.fire();
}

export function subscribeShortcuts(listener: () => void): Unsubscribe {
  return changed.event(listener);
}

export function keysOf(id: ActionId, changes: Changes = readChanges()): readonly KeyPress[] {
  return changes[id] ?? actionById(id)?.defaults ?? [];
}

export function isChanged(id: ActionId, changes: Changes = readChanges()): boolean {
  return id in changes;
}

/** The first action other than `except` with a key that matches the press. */
function boundTo(press: KeyPress, changes: Changes, except?: ActionId): ShortcutAction | undefined {
  return ACTIONS.find((entry) => entry.id !== except && keysOf(entry.id, changes).some((binding) => matches(binding, press)));
}

export function actionOfPress(press: KeyPress, changes: Changes = readChanges()): ActionId | null {
  if (isModifier(press.key)) return null;
  return boundTo(press, changes)?.id ?? null;
}

export function actionOf(event: KeyEventLike, changes?: Changes): ActionId | null {
  return actionOfPress(pressOf(event), changes);
}

export function keysLabel(id: ActionId, changes?: Changes): string {
  const keys = keysOf(id, changes);
  return keys.length === 0 ? 'None' : keys.map(keyLabel).join('  ');
}

/** Why a press cannot be given to an action, or null when it can. */
export function refusal(id: ActionId, press: KeyPress, changes: Changes = readChanges()): string | null {
  if (isModifier(press.key)) return HOLD_THE_KEYS;
  const label = keyLabel(press);
  if (isReserved(press)) return `${label} keeps its own meaning: moving about, deleting, closing or a menu.`;
  if (isBrowserKey(press.key, press.ctrl)) return `${label} is held back from the browser inside the editor: choose another.`;
  const other = boundTo(press, changes, id);
  if (other) return `${label} already does "${other.name}". Change that first.`;
  return null;
}

function samePresses(a: readonly KeyPress[], b: readonly KeyPress[]): boolean {
  return a.length === b.length && a.every((press, i) => matches(press, b[i]));
}

/** Gives the action this press as its only key, or answers why not. */
export function changeKey(id: ActionId, press: KeyPress): string | null {
  const entry = actionById(id);
  if (!entry) return `${id} is not an action of the editor.`;
  const changes = readChanges();
  const refused = refusal(id, press, changes);
  if (refused) return refused;
  const saved: KeyPress = { key: normalKey(press.key), ctrl: press.ctrl, shift: press.shift, alt: press.alt };
  const next: Record<ActionId, readonly KeyPress[]> = { ...changes };
  if (samePresses([saved], entry.defaults)) delete next[id];
  else next[id] = [saved];
  writeChanges(next);
  return null;
}

export function resetKey(id: ActionId): void {
  const changes = readChanges();
  if (!(id in changes)) return;
  const next = { ...changes };
  delete next[id];
  writeChanges(next);
}

export function resetAllKeys(): void {
  writeChanges({});
}
