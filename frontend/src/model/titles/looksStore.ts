// The Text tab's store: favourite and recent looks and the user's own templates, kept as JSON in
// local storage under "durira:text". Unreadable values read as empty; failing writes are ignored.

import { createStore } from 'zustand/vanilla';
import { newProject, newSequence, newTextClip, newTrack, type ClipAnimations, type TextStyle } from '../document/project';
import { validateProject } from '../document/validate';
import { textAnimationByKey, type Phase } from '../catalogues/textAnimations';
import { OFFERED_LOOKS, TEXT_SHELVES, catalogueLook, type LookAnimations, type TextPreset } from './textLooks';

export const TEXT_STORE_KEY = 'durira:text';
export const LIMITS = { favourites: 500, recent: 12, mine: 60, label: 80, sample: 500 } as const;
export const MY_TEMPLATES = 'My templates';
export const TEMPLATE_PREFIX = 'mine:';

export interface TextTemplate {
  readonly key: string;
  readonly label: string;
  readonly sample: string;
  readonly style: TextStyle;
  readonly animations: LookAnimations;
}

export interface TextLooksState {
  readonly favourites: readonly string[];
  readonly recent: readonly string[];
  readonly mine: readonly TextTemplate[];
}

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export const EMPTY_TEXT_LOOKS: TextLooksState = { favourites: [], recent: [], mine: [] };

/** A template as a look on the shelf "My templates", placed at the centre. */
export function templateLook(t: TextTemplate): TextPreset {
  return { key: t.key, label: t.label, category: MY_TEMPLATES, sample: t.sample, style: t.style, position: { x: 0, y: 0 }, animations: t.animations };
}

function styleValid(style: unknown): style is TextStyle {
  const clip = newTextClip({ id: 'c', start: 0, duration: 1, text: 'x', style: style as TextStyle });
  const project = newProject('p', { sequences: [newSequence('s', { tracks: [{ ...newTrack('t', 'text'), clips: [clip] }] })] });
  try {
    return validateProject(project).length === 0;
  } catch {
    return false;
  }
}

function readAnimation(value: unknown, phase: Phase): LookAnimations['in'] {
  if (typeof value !== 'object' || value === null) return null;
  const { type, seconds } = value as { type?: unknown; seconds?: unknown };
  if (typeof type !== 'string' || typeof seconds !== 'number' || !(seconds > 0 && seconds <= 30)) return null;
  return textAnimationByKey(type)?.phases.includes(phase) === true ? { type, seconds } : null;
}

function readTemplate(value: unknown): TextTemplate | null {
  if (typeof value !== 'object' || value === null) return null;
  const v = value as Record<string, unknown>;
  if (typeof v.key !== 'string' || !v.key.startsWith(TEMPLATE_PREFIX)) return null;
  if (typeof v.label !== 'string' || v.label.trim() === '' || typeof v.sample !== 'string' || !styleValid(v.style)) return null;
  const a = (typeof v.animations === 'object' && v.animations !== null ? v.animations : {}) as Record<string, unknown>;
  return {
    key: v.key,
    label: v.label.slice(0, LIMITS.label),
    sample: v.sample.slice(0, LIMITS.sample),
    style: v.style,
    animations: { in: readAnimation(a.in, 'in'), out: readAnimation(a.out, 'out'), loop: readAnimation(a.loop, 'loop') },
  };
}

/** Reads the stored JSON: valid templates (first 60, no repeated keys), favourites and recent that name a known look. */
export function readTextLooks(json: string | null): TextLooksState {
  let raw: unknown;
  try {
    raw = json === null ? {} : JSON.parse(json);
  } catch {
    return EMPTY_TEXT_LOOKS;
  }
  if (typeof raw !== 'object' || raw === null) return EMPTY_TEXT_LOOKS;
  const r = raw as Record<string, unknown>;
  const mine: TextTemplate[] = [];
  for (const value of Array.isArray(r.mine) ? r.mine : []) {
    if (mine.length >= LIMITS.mine) break;
    const t = readTemplate(value);
    if (t !== null && !mine.some((m) => m.key === t.key)) mine.push(t);
  }
  const known = (key: unknown): key is string => typeof key === 'string' && (catalogueLook(key) !== null || mine.some((m) => m.key === key));
  const keys = (value: unknown, limit: number) => [...new Set(Array.isArray(value) ? value.filter(known) : [])].slice(0, limit);
  return { favourites: keys(r.favourites, LIMITS.favourites), recent: keys(r.recent, LIMITS.recent), mine };
}

/** A look by key: the catalogue's (retired ones too), else a template's. */
export function findLook(state: TextLooksState, key: string): TextPreset | null {
  const t = state.mine.find((m) => m.key === key);
  return catalogueLook(key) ?? (t === undefined ? null : templateLook(t));
}

const searchTexts = new Map<string, string>();
const searchText = (l: TextPreset) => {
  let text = searchTexts.get(l.key);
  if (text === undefined) {
    text = [l.label, l.category, l.sample, l.style.font].join(' ').toLowerCase();
    if (!l.key.startsWith(TEMPLATE_PREFIX)) searchTexts.set(l.key, text);
  }
  return text;
};

export const SHELF_NAMES: readonly string[] = ['All', 'Favourites', 'Recent', MY_TEMPLATES, ...TEXT_SHELVES];

/** The looks a shelf offers, filtered by the query's words. */
export function shelfLooks(state: TextLooksState, shelf: string, query: string): TextPreset[] {
  const resolve = (keys: readonly string[]) => keys.map((k) => findLook(state, k)).filter((l): l is TextPreset => l !== null);
  const looks = shelf === 'All' ? [...state.mine.map(templateLook), ...OFFERED_LOOKS]
    : shelf === 'Favourites' ? resolve(state.favourites)
      : shelf === 'Recent' ? resolve(state.recent)
        : shelf === MY_TEMPLATES ? state.mine.map(templateLook)
          : OFFERED_LOOKS.filter((l) => l.category === shelf);
  const words = query.toLowerCase().split(/\s+/).filter((w) => w !== '');
  return words.length === 0 ? looks : looks.filter((l) => words.every((w) => searchText(l).includes(w)));
}

export function toggleFavourite(state: TextLooksState, key: string): TextLooksState {
  const favourites = state.favourites.includes(key) ? state.favourites.filter((k) => k !== key) : [...state.favourites, key].slice(-LIMITS.favourites);
  return { ...state, favourites };
}

export function markUsed(state: TextLooksState, key: string): TextLooksState {
  return { ...state, recent: [key, ...state.recent.filter((k) => k !== key)].slice(0, LIMITS.recent) };
}

function dropMissing(state: TextLooksState): TextLooksState {
  const kept = (k: string) => !k.startsWith(TEMPLATE_PREFIX) || state.mine.some((m) => m.key === k);
  return { ...state, favourites: state.favourites.filter(kept), recent: state.recent.filter(kept) };
}

/** The label a new template offers: the first line of the words, cut to 31 characters and "…" past 32, or "My look". */
export function suggestedLabel(words: string): string {
  const first = words.split('\n')[0]!.trim();
  if (first === '') return 'My look';
  return first.length > 32 ? `${first.slice(0, 31)}…` : first;
}

export function newTemplateKey(taken: (key: string) => boolean, uuid: () => string | null): string {
  for (;;) {
    const id = uuid() ?? `${Date.now().toString(36)}-${Math.floor(Math.random() * 36 ** 8).toString(36)}`;
    const key = `${TEMPLATE_PREFIX}${id}`;
    if (!taken(key)) return key;
  }
}

/** Saves the clip's look as a template first in the list; returns the new state and the template. */
export function saveTemplate(state: TextLooksState, fields: { label: string; words: string; style: TextStyle; animations: ClipAnimations; fps: number },
  uuid: () => string | null): { state: TextLooksState; template: TextTemplate } {
  const key = newTemplateKey((k) => state.mine.some((m) => m.key === k), uuid);
  const seconds = (a: ClipAnimations['in']) => (a === null ? null : { type: a.type, seconds: Math.round((a.duration / fields.fps) * 100) / 100 });
  const template: TextTemplate = {
    key,
    label: fields.label.trim().slice(0, LIMITS.label),
    sample: fields.words.slice(0, LIMITS.sample),
    style: { ...fields.style, preset: key },
    animations: { in: seconds(fields.animations.in), out: seconds(fields.animations.out), loop: seconds(fields.animations.loop) },
  };
  return { state: dropMissing({ ...state, mine: [template, ...state.mine].slice(0, LIMITS.mine) }), template };
}

export function forgetTemplate(state: TextLooksState, key: string): TextLooksState {
  return {
    favourites: state.favourites.filter((k) => k !== key),
    recent: state.recent.filter((k) => k !== key),
    mine: state.mine.filter((m) => m.key !== key),
  };
}

/** Reads the store from storage and writes every change back; storage failures leave the changes in memory. */
export function textLooksStore(storage: KeyValueStorage | null) {
  let first: TextLooksState;
  try {
    first = readTextLooks(storage?.getItem(TEXT_STORE_KEY) ?? null);
  } catch {
    first = EMPTY_TEXT_LOOKS;
  }
  const state = createStore<TextLooksState>(() => first);
  const get = state.getState;
  const set = (next: TextLooksState) => {
    try {
      storage?.setItem(TEXT_STORE_KEY, JSON.stringify(next));
    } catch {
      // Kept in memory only.
    }
    state.setState(next, true);
  };
  return {
    /** The looks' state; each change replaces it. */
    state,
    get,
    toggleFavourite: (key: string) => set(toggleFavourite(get(), key)),
    used: (key: string) => set(markUsed(get(), key)),
    save: (fields: Parameters<typeof saveTemplate>[1], uuid: () => string | null) => {
      const saved = saveTemplate(get(), fields, uuid);
      set(saved.state);
      return saved.template;
    },
    forget: (key: string) => set(forgetTemplate(get(), key)),
  };
}

export type TextLooksStore = ReturnType<typeof textLooksStore>;
