// The page's preferences: lite mode, density and the update channel, one local-storage key each.
import { Emitter, type Unsubscribe } from '../../base/lifecycle';
import { readKey, writeKey } from './storage';

export const LITE_KEY = 'durira:lite-mode';
export const DENSITY_KEY = 'durira:density';
export const CHANNEL_KEY = 'durira:update-channel';
export const CHECKED_KEY = 'durira:update-checked';

export type LiteChoice = 'on' | 'off' | 'automatic';
export type DensityChoice = 'comfortable' | 'compact' | 'automatic';
export type Density = 'comfortable' | 'compact';
export type UpdateChannel = 'stable' | 'beta' | 'alpha';
export type LiteNeed = 'no-webgl2' | 'low-memory' | null;

const changed = new Emitter();

function written(): void {
  changed.fire();
}

export function subscribePreferences(listener: () => void): Unsubscribe {
  return changed.event(listener);
}

function readChoice<T extends string>(key: string, values: readonly T[], fallback: T): T {
  const value = readKey(key);
  return values.includes(value as T) ? (value as T) : fallback;
}

function writeChoice(key: string, value: string, removedAt: string): void {
  writeKey(key, value === removedAt ? null : value);
  written();
}

export const readLiteChoice = (): LiteChoice => readChoice(LITE_KEY, ['on', 'off'] as const, 'automatic');
export const writeLiteChoice = (choice: LiteChoice): void => writeChoice(LITE_KEY, choice, 'automatic');

export const readDensityChoice = (): DensityChoice =>
  readChoice(DENSITY_KEY, ['comfortable', 'compact'] as const, 'automatic');
export const writeDensityChoice = (choice: DensityChoice): void => writeChoice(DENSITY_KEY, choice, 'automatic');

export const readUpdateChannel = (): UpdateChannel => readChoice(CHANNEL_KEY, ['beta', 'alpha'] as const, 'stable');
export const writeUpdateChannel = (channel: UpdateChannel): void => writeChoice(CHANNEL_KEY, channel, 'stable');

export function readLastCheck(): number | null {
  const text = readKey(CHECKED_KEY);
  if (text === null || !/^\d+$/.test(text)) return null;
  const value = Number(text);
  return Number.isSafeInteger(value) && value > 0 ? value : null;
}

export function writeLastCheck(ms: number): void {
  writeKey(CHECKED_KEY, String(Math.round(ms)));
  written();
}

export function liteNeedOf(webgl2: boolean, memoryGb: number | null): LiteNeed {
  if (!webgl2) return 'no-webgl2';
  if (memoryGb !== null && memoryGb <= 4) return 'low-memory';
  return null;
}

export function liteWith(choice: LiteChoice, need: LiteNeed): boolean {
  if (choice === 'on') return true;
  if (choice === 'off') return need === 'no-webgl2';
  return need !== null;
}

let webgl2: boolean | null = null;

/** Whether a real WebGL2 context can be made; asked once per page. */
export function hasWebGL2(): boolean {
  if (webgl2 !== null) return webgl2;
  try {
    const context = document.createElement('canvas').getContext('webgl2');
    webgl2 = typeof WebGL2RenderingContext !== 'undefined' && context instanceof WebGL2RenderingContext;
    context?.getExtension('WEBGL_lose_context')?.loseContext();
  } catch {
    webgl2 = false;
  }
  return webgl2;
}

export function deviceMemory(): number | null {
  const memory = (globalThis.navigator as { deviceMemory?: unknown } | undefined)?.deviceMemory;
  return typeof memory === 'number' && Number.isFinite(memory) ? memory : null;
}

export function liteNeed(): { need: LiteNeed; memoryGb: number | null } {
  const memoryGb = deviceMemory();
  return { need: liteNeedOf(hasWebGL2(), memoryGb), memoryGb };
}

export function isLite(): boolean {
  return liteWith(readLiteChoice(), liteNeed().need);
}

export function previewScale(lite: boolean): number {
  return lite ? 0.5 : 1;
}

export interface ScreenSize {
  width: number;
  height: number;
}

export function densityFor(choice: DensityChoice, screen: ScreenSize): Density {
  if (choice !== 'automatic') return choice;
  return screen.width <= 1440 || screen.height <= 800 ? 'compact' : 'comfortable';
}

export function screenSize(): ScreenSize {
  return { width: window.screen.width, height: window.screen.height };
}

export function densityInEffect(screen: ScreenSize = screenSize()): Density {
  return densityFor(readDensityChoice(), screen);
}

/** Keeps `data-density` on the element in step with the preference; returns the function that stops it. */
export function applyDensity(element: HTMLElement, screen: () => ScreenSize = screenSize): () => void {
  const apply = () => element.setAttribute('data-density', densityFor(readDensityChoice(), screen()));
  apply();
  return subscribePreferences(apply);
}
