// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  applyDensity,
  densityFor,
  liteNeedOf,
  liteWith,
  readDensityChoice,
  readLastCheck,
  readLiteChoice,
  readUpdateChannel,
  subscribePreferences,
  writeDensityChoice,
  writeLiteChoice,
  writeUpdateChannel,
  type LiteChoice,
  type LiteNeed,
} from './preferences';

beforeEach(() => localStorage.clear());

describe('reading stored choices', () => {
  it.each<[string, string | null, () => string, string]>([
    ['lite "maybe"', 'maybe', readLiteChoice, 'automatic'],
    ['lite "on"', 'on', readLiteChoice, 'on'],
    ['lite absent', null, readLiteChoice, 'automatic'],
    ['density "compact"', 'compact', readDensityChoice, 'compact'],
    ['density "Compact"', 'Compact', readDensityChoice, 'automatic'],
    ['channel "beta"', 'beta', readUpdateChannel, 'beta'],
    ['channel "stable"', 'stable', readUpdateChannel, 'stable'],
    ['channel "nightly"', 'nightly', readUpdateChannel, 'stable'],
  ])('%s reads as %s', (label, stored, read, expected) => {
    const key = label.startsWith('lite') ? 'durira:lite-mode' : label.startsWith('density') ? 'durira:density' : 'durira:update-channel';
    if (stored !== null) localStorage.setItem(key, stored);
    expect(read()).toBe(expected);
  });

  it.each([
    ['1718000000000', 1718000000000],
    ['0', null],
    ['-5', null],
    ['1.5', null],
    ['9007199254740993', null],
    ['soon', null],
  ])('the last check %s reads as %s', (stored, expected) => {
    localStorage.setItem('durira:update-checked', stored);
    expect(readLastCheck()).toBe(expected);
  });
});

describe('writing choices', () => {
  it('removes the key at the default and stores anything else, telling subscribers each time', () => {
    const heard = vi.fn();
    const stop = subscribePreferences(heard);
    writeUpdateChannel('beta');
    expect(localStorage.getItem('durira:update-channel')).toBe('beta');
    writeUpdateChannel('stable');
    expect(localStorage.getItem('durira:update-channel')).toBeNull();
    writeLiteChoice('off');
    expect(localStorage.getItem('durira:lite-mode')).toBe('off');
    writeLiteChoice('automatic');
    expect(localStorage.getItem('durira:lite-mode')).toBeNull();
    writeDensityChoice('compact');
    expect(localStorage.getItem('durira:density')).toBe('compact');
    stop();
    writeDensityChoice('automatic');
    expect(localStorage.getItem('durira:density')).toBeNull();
    expect(heard).toHaveBeenCalledTimes(5);
  });
});

describe('lite mode', () => {
  it.each<[boolean, number | null, LiteNeed]>([
    [false, 16, 'no-webgl2'],
    [true, 4, 'low-memory'],
    [true, 2, 'low-memory'],
    [true, 8, null],
    [true, null, null],
  ])('WebGL2 %s with %s GB needs %s', (webgl2, memory, need) => {
    expect(liteNeedOf(webgl2, memory)).toBe(need);
  });

  it.each<[LiteChoice, LiteNeed, boolean]>([
    ['on', null, true],
    ['off', null, false],
    ['off', 'low-memory', false],
    ['off', 'no-webgl2', true],
    ['automatic', null, false],
    ['automatic', 'low-memory', true],
    ['automatic', 'no-webgl2', true],
  ])('choice %s with need %s is lite: %s', (choice, need, lite) => {
    expect(liteWith(choice, need)).toBe(lite);
  });
});

describe('density', () => {
  it.each([
    ['automatic', 1440, 900, 'compact'],
    ['automatic', 1920, 1080, 'comfortable'],
    ['automatic', 1920, 800, 'compact'],
    ['automatic', 1441, 801, 'comfortable'],
    ['comfortable', 1280, 720, 'comfortable'],
    ['compact', 2560, 1440, 'compact'],
  ] as const)('%s on %dx%d is %s', (choice, width, height, density) => {
    expect(densityFor(choice, { width, height })).toBe(density);
  });

  it('is applied at start and at every preference write, not when the screen alone changes', () => {
    let screen = { width: 1920, height: 1080 };
    const element = document.createElement('div');
    const stop = applyDensity(element, () => screen);
    expect(element.getAttribute('data-density')).toBe('comfortable');
    screen = { width: 1280, height: 720 };
    expect(element.getAttribute('data-density')).toBe('comfortable');
    writeUpdateChannel('alpha');
    expect(element.getAttribute('data-density')).toBe('compact');
    writeDensityChoice('comfortable');
    expect(element.getAttribute('data-density')).toBe('comfortable');
    stop();
  });
});
