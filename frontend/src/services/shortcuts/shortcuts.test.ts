// @vitest-environment happy-dom
import { beforeEach, describe, expect, it } from 'vitest';
import { ACTIONS, GROUPS, type KeyPress } from './actions';
import { isBrowserKey, keyLabel, matches } from './keys';
import { shortcutSections } from './rows';
import {
  actionOf,
  changeKey,
  isChanged,
  keysLabel,
  parseChanges,
  readChanges,
  resetAllKeys,
  resetKey,
  subscribeShortcuts,
} from './store';
import { installBrowserGuard, isTextEntryTarget, isTypingTarget } from './targets';

const ev = (key: string, mods: Partial<{ ctrl: boolean; meta: boolean; shift: boolean; alt: boolean }> = {}) => ({
  key,
  ctrlKey: !!mods.ctrl,
  metaKey: !!mods.meta,
  shiftKey: !!mods.shift,
  altKey: !!mods.alt,
});
const press = (key: string, mods: Partial<Omit<KeyPress, 'key'>> = {}): KeyPress => ({
  key,
  ctrl: !!mods.ctrl,
  shift: !!mods.shift,
  alt: !!mods.alt,
});

beforeEach(() => localStorage.clear());

describe('the action table', () => {
  it('has 35 actions, each in one of the six groups, with unique ids', () => {
    expect(ACTIONS).toHaveLength(35);
    expect(new Set(ACTIONS.map((a) => a.id)).size).toBe(35);
    expect(ACTIONS.every((a) => GROUPS.includes(a.group))).toBe(true);
    expect(GROUPS.map((g) => ACTIONS.filter((a) => a.group === g).length)).toEqual([4, 7, 12, 3, 7, 2]);
  });
});

describe('matching key events', () => {
  it.each([
    [ev('?', { shift: true }), 'shortcuts'],
    [ev('?'), 'shortcuts'],
    [ev('K', { shift: true }), 'pause'],
    [ev('k'), 'pause'],
    [ev('Z', { shift: true }), 'fit'],
    [ev('Z', { ctrl: true, shift: true }), 'redo'],
    [ev('z', { meta: true }), 'undo'],
    [ev(' '), 'play'],
    [ev('+', { shift: true }), 'zoom-in'],
    [ev('=',), 'zoom-in'],
    [ev('_', { shift: true }), 'zoom-out'],
    [ev('G', { alt: true, shift: true }), 'break-apart'],
    [ev('g', { alt: true }), 'compound'],
    [ev('v', { ctrl: true, alt: true }), 'paste-keyframes'],
    [ev(',', { ctrl: true }), 'settings'],
    [ev('F2', { shift: true }), 'rename'],
    [ev('z'), null],
    [ev('F2', { ctrl: true }), null],
    [ev('Shift', { shift: true }), null],
    [ev('ArrowLeft'), null],
  ])('%j triggers %s', (event, id) => {
    expect(actionOf(event)).toBe(id);
  });
});

describe('labels', () => {
  it.each([
    [press(' '), 'Space'],
    [press('k', { shift: true }), 'Shift+K'],
    [press('?', { shift: true }), '?'],
    [press('g', { alt: true, shift: true }), 'Alt+Shift+G'],
    [press('v', { ctrl: true, alt: true }), 'Ctrl+Alt+V'],
    [press('F2', { shift: true }), 'Shift+F2'],
    [press(',', { ctrl: true }), 'Ctrl+,'],
  ])('%j reads %s', (p, label) => {
    expect(keyLabel(p)).toBe(label);
  });

  it('joins an action\'s keys with two spaces', () => {
    expect(keysLabel('redo')).toBe('Ctrl+Y  Ctrl+Shift+Z');
    expect(keysLabel('zoom-in')).toBe('+  =');
  });

  it('shift counts for letters and named keys only', () => {
    expect(matches(press('k'), press('k', { shift: true }))).toBe(false);
    expect(matches(press('1'), press('1', { shift: true }))).toBe(true);
    expect(matches(press('F5'), press('F5', { shift: true }))).toBe(false);
  });
});

describe('changing keys', () => {
  it.each([
    ['marker', press('s', { ctrl: true }), 'Ctrl+S already does "Save the project". Change that first.'],
    ['play', press('F5'), 'F5 is held back from the browser inside the editor: choose another.'],
    ['play', press('r', { ctrl: true }), 'Ctrl+R is held back from the browser inside the editor: choose another.'],
    ['play', press('Tab'), 'Tab keeps its own meaning: moving about, deleting, closing or a menu.'],
    ['play', press('F10', { shift: true }), 'Shift+F10 keeps its own meaning: moving about, deleting, closing or a menu.'],
    ['play', press('Control', { ctrl: true }), 'Hold the keys, then press one more.'],
    ['play', press('=', { shift: true }), '= already does "Zoom in about the playhead". Change that first.'],
  ])('giving %s %j is refused', (id, p, sentence) => {
    expect(changeKey(id, p)).toBe(sentence);
    expect(localStorage.getItem('durira:shortcuts')).toBeNull();
  });

  it('a saved key replaces the defaults until it is reset, telling subscribers', () => {
    let heard = 0;
    const stop = subscribeShortcuts(() => heard++);
    expect(changeKey('play', press('P', { shift: false }))).toBeNull();
    expect(JSON.parse(localStorage.getItem('durira:shortcuts')!)).toEqual({
      play: [{ key: 'p', ctrl: false, shift: false, alt: false }],
    });
    expect(actionOf(ev(' '))).toBeNull();
    expect(actionOf(ev('p'))).toBe('play');
    expect(isChanged('play')).toBe(true);
    resetKey('play');
    expect(actionOf(ev(' '))).toBe('play');
    expect(localStorage.getItem('durira:shortcuts')).toBeNull();
    changeKey('play', press('p'));
    changeKey('pause', press('F9'));
    resetAllKeys();
    expect(readChanges()).toEqual({});
    expect(heard).toBe(5);
    stop();
  });

  it('a key pressed again onto its own action is no change', () => {
    expect(changeKey('export', press('e', { ctrl: true }))).toBeNull();
    expect(localStorage.getItem('durira:shortcuts')).toBeNull();
  });
});

describe('reading stored changes', () => {
  it.each([
    ['not json', '{', {}],
    ['an array', '[]', {}],
    ['an unknown action', '{"fly":[{"key":"f","ctrl":false,"shift":false,"alt":false}]}', {}],
    ['a missing boolean', '{"play":[{"key":"p","ctrl":false,"shift":false}]}', {}],
    ['an empty key', '{"play":[{"key":"","ctrl":false,"shift":false,"alt":false}]}', {}],
    [
      'one good and one bad entry',
      '{"play":[{"key":"p","ctrl":false,"shift":false,"alt":false}],"pause":"k"}',
      { play: [{ key: 'p', ctrl: false, shift: false, alt: false }] },
    ],
    ['no keys at all', '{"play":[]}', { play: [] }],
  ])('%s', (_case, text, changes) => {
    expect(parseChanges(text)).toEqual(changes);
  });

  it('follows the stored text when it changes behind the cache', () => {
    expect(actionOf(ev('p'))).toBeNull();
    localStorage.setItem('durira:shortcuts', '{"play":[{"key":"p","ctrl":false,"shift":false,"alt":false}]}');
    expect(actionOf(ev('p'))).toBe('play');
    expect(keysLabel('play')).toBe('P');
    localStorage.setItem('durira:shortcuts', '{"play":[]}');
    expect(keysLabel('play')).toBe('None');
  });
});

describe('browser keys and targets', () => {
  it.each([
    ['F5', false, true],
    ['F7', true, true],
    ['BrowserRefresh', false, true],
    ['r', true, true],
    ['R', true, true],
    ['h', true, true],
    ['r', false, false],
    ['s', true, false],
  ])('%s with ctrl %s is a browser key: %s', (key, ctrl, held) => {
    expect(isBrowserKey(key, ctrl)).toBe(held);
  });

  it('the guard prevents browser keys and the context menu outside text entry', () => {
    const stop = installBrowserGuard(window);
    const input = document.createElement('input');
    const div = document.createElement('div');
    document.body.append(input, div);
    const fire = (target: Element, event: Event) => {
      target.dispatchEvent(event);
      return event.defaultPrevented;
    };
    const key = (init: KeyboardEventInit) => new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
    expect(fire(div, key({ key: 'r', ctrlKey: true }))).toBe(true);
    expect(fire(input, key({ key: 'F5' }))).toBe(true);
    expect(fire(div, key({ key: 'f', metaKey: true }))).toBe(true);
    expect(fire(div, key({ key: 's', ctrlKey: true }))).toBe(false);
    const menu = () => new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    expect(fire(div, menu())).toBe(true);
    expect(fire(input, menu())).toBe(false);
    stop();
    expect(fire(div, menu())).toBe(false);
    input.remove();
    div.remove();
  });

  it.each<[string, string, boolean, boolean]>([
    ['a text input', '<input type="text">', true, true],
    ['an input without type', '<input>', true, true],
    ['a checkbox', '<input type="checkbox">', true, false],
    ['a range', '<input type="range">', true, false],
    ['a number input', '<input type="number">', true, true],
    ['a text area', '<textarea></textarea>', true, true],
    ['a select', '<select></select>', true, false],
    ['a menu item', '<div role="menuitem"></div>', true, false],
    ['a text box role', '<div role="textbox"></div>', true, true],
    ['editable content', '<div contenteditable="true"></div>', true, true],
    ['inside data-owns-keys', '<div data-owns-keys><button></button></div>', true, false],
    ['a button', '<button></button>', false, false],
  ])('%s: typing %s, text entry %s', (_case, html, typing, textEntry) => {
    const host = document.createElement('div');
    host.innerHTML = html;
    document.body.append(host);
    const element = host.querySelector('button') ?? host.firstElementChild!;
    expect(isTypingTarget(element)).toBe(typing);
    expect(isTextEntryTarget(element)).toBe(textEntry);
    host.remove();
  });
});

describe('the rows of the shortcut list', () => {
  it('shows each group in order with its actions, then its fixed rows, then the mouse', () => {
    const sections = shortcutSections({});
    expect(sections.map((s) => s.title)).toEqual([...GROUPS, 'With the mouse']);
    expect(sections[0].rows.map((r) => r.keys)).toEqual(['Space', 'K  Shift+K', 'J  Shift+J', 'L  Shift+L', '← →', 'Shift+← →', 'Home  End']);
    const timeline = sections[1].rows;
    expect(timeline.find((r) => r.what === 'Make the selected clips one compound clip')!.presses).toEqual([]);
    const help = sections[5].rows;
    expect(help[0].presses).toEqual([{ key: '?', ctrl: false, alt: false, shift: 'either' }]);
    expect(sections[6].rows).toHaveLength(13);
    expect(parseChanges('{"play":[]}')).toEqual({ play: [] });
    expect(shortcutSections({ play: [] })[0].rows[0].keys).toBe('None');
  });
});
