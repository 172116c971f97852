// Ready-made full-frame backgrounds: 22 solid colours and every background effect in each palette
// that suits it, on 8 shelves; and the command that adds one as a shape clip on a background track.

import type { ClipEffect, Sequence, Track } from '../document/project';
import { clipEnd, newShapeClip, newTrack } from '../document/project';
import type { EditCommand } from '../edit/commands';
import { isVisualTrack, sequenceEnd } from '../plan/timeline';

export interface BackgroundPreset {
  readonly key: string;
  readonly name: string;
  readonly shelf: string;
  readonly words: string;
  readonly kind: string;
  readonly params: Readonly<Record<string, string>>;
  readonly moves: boolean;
}

interface Palette {
  readonly key: string;
  readonly name: string;
  readonly base: string;
  readonly one: string;
  readonly two: string;
  readonly dark: boolean;
  readonly words: string;
}

const PALETTE_ROWS: readonly [string, string, string, string, string, boolean, string][] = [
  ['midnight', 'Midnight', '#0b1026', '#4f7cff', '#b06bff', true, 'blue purple night'],
  ['neon', 'Neon', '#12002b', '#ff2bd6', '#00e5ff', true, 'pink cyan magenta electric'],
  ['ember', 'Ember', '#1a0805', '#ff5a1f', '#ffc247', true, 'orange fire warm red'],
  ['forest', 'Forest', '#06180f', '#2fbf71', '#c6f36b', true, 'green nature lime'],
  ['ocean', 'Ocean', '#041a2b', '#1fa2ff', '#12d8c4', true, 'blue teal sea water'],
  ['coral', 'Coral', '#090b11', '#f7647c', '#fbbd23', true, 'coral pink yellow durira'],
  ['royal', 'Royal', '#14062b', '#8b5cf6', '#f472b6', true, 'violet purple pink'],
  ['noir', 'Noir', '#0d0d0f', '#e8e8e8', '#7a7a85', true, 'black white grey mono'],
  ['gold', 'Gold', '#120c02', '#d4a017', '#fff1b8', true, 'gold luxury cream'],
  ['peach', 'Peach', '#fff3ea', '#ff9a8b', '#ffcf9f', false, 'peach pastel warm'],
  ['mint', 'Mint', '#effaf4', '#7fdcb4', '#bde8ff', false, 'mint pastel green fresh'],
  ['lavender', 'Lavender', '#f6f0ff', '#b79cff', '#ffb8e1', false, 'lavender lilac pastel purple'],
  ['sky', 'Sky', '#eef6ff', '#7cc4ff', '#3b6fe0', false, 'sky blue light day'],
  ['sand', 'Sand', '#faf3e6', '#e0b27a', '#a66a3c', false, 'sand beige brown earth'],
  ['candy', 'Candy', '#fff7fb', '#ff7eb6', '#7ee0ff', false, 'candy pink blue sweet'],
  ['lemon', 'Lemon', '#fffbe6', '#ffd84d', '#8be37a', false, 'lemon yellow green summer'],
  ['rose', 'Rose', '#fff1f2', '#fb7185', '#be123c', false, 'rose red pink love'],
  ['slate', 'Slate', '#f1f4f8', '#94a3b8', '#334155', false, 'slate grey blue neutral clean'],
];

const PALETTES: readonly Palette[] = PALETTE_ROWS.map(([key, name, base, one, two, dark, words]) => ({ key, name, base, one, two, dark, words }));

/** The background effects in generation order: key, name, shelf and shelf words. */
export const BACKGROUND_EFFECTS: readonly [string, string, string, string][] = [
  ['bg-gradient', 'Gradient', 'Gradients', 'gradient linear fade blend'],
  ['bg-radial', 'Glow', 'Gradients', 'glow radial centre light vignette'],
  ['bg-grain', 'Grainy gradient', 'Gradients', 'grain noise film texture gradient'],
  ['bg-mesh', 'Mesh gradient', 'Soft', 'mesh blobs blur soft gradient'],
  ['bg-clouds', 'Clouds', 'Soft', 'clouds smoke mist fog sky'],
  ['bg-marble', 'Liquid', 'Soft', 'liquid marble ink fluid swirl'],
  ['bg-aurora', 'Aurora', 'Light', 'aurora northern lights ribbons night sky'],
  ['bg-bokeh', 'Bokeh', 'Light', 'bokeh lights circles blur party'],
  ['bg-rays', 'Sunburst', 'Light', 'sunburst rays sun burst comic retro'],
  ['bg-spotlight', 'Spotlights', 'Light', 'spotlights stage concert show beams'],
  ['bg-stripes', 'Stripes', 'Patterns', 'stripes lines diagonal candy'],
  ['bg-checks', 'Checks', 'Patterns', 'checks checkerboard squares grid'],
  ['bg-dots', 'Dots', 'Patterns', 'dots polka circles pop'],
  ['bg-hexagons', 'Hexagons', 'Patterns', 'hexagons honeycomb tech grid'],
  ['bg-cells', 'Cells', 'Patterns', 'cells stained glass mosaic voronoi'],
  ['bg-plasma', 'Plasma', 'Retro', 'plasma psychedelic groovy seventies'],
  ['bg-grid', 'Synthwave', 'Retro', 'synthwave outrun eighties grid sun neon'],
  ['bg-vapor', 'Vaporwave', 'Retro', 'vaporwave scanlines crt tv nineties'],
  ['bg-waves', 'Waves', 'Nature', 'waves sea ocean hills layers'],
  ['bg-contours', 'Contours', 'Nature', 'contours topographic map lines terrain'],
  ['bg-stars', 'Stars', 'Particles', 'stars night space sky twinkle'],
  ['bg-confetti', 'Confetti', 'Particles', 'confetti party celebration birthday'],
];

const DARK_ONLY = new Set(['bg-aurora', 'bg-bokeh', 'bg-spotlight', 'bg-grid', 'bg-stars']);

export const BACKGROUND_SHELVES: readonly string[] = ['Colours', 'Gradients', 'Soft', 'Light', 'Patterns', 'Retro', 'Nature', 'Particles'];

const SOLIDS: readonly [string, string, string][] = [
  ['White', '#ffffff', 'white plain'],
  ['Off-white', '#f7f5f3', 'off white paper cream'],
  ['Black', '#000000', 'black plain'],
  ['Night', '#090b11', 'night dark'],
  ...PALETTES.map((p): [string, string, string] => [p.name, p.one, p.words]),
];

function buildCatalogue(): BackgroundPreset[] {
  const list: BackgroundPreset[] = SOLIDS.map(([name, colour, words]) => ({
    key: `bg-solid-${name.toLowerCase()}`, name, shelf: 'Colours', words: `colour solid plain ${words}`, kind: 'bg-solid', params: { base: colour }, moves: false,
  }));
  for (const [kind, effectName, shelf, shelfWords] of BACKGROUND_EFFECTS) {
    for (const palette of PALETTES) {
      if (DARK_ONLY.has(kind) && !palette.dark) continue;
      list.push({
        key: `${kind}-${palette.key}`,
        name: `${palette.name} ${effectName.toLowerCase()}`,
        shelf,
        words: `${shelfWords} ${palette.words} ${palette.dark ? 'dark' : 'light bright'}`,
        kind,
        params: { base: palette.base, one: palette.one, two: palette.two },
        moves: true,
      });
    }
  }
  // A stable sort keeps the generation order within a shelf.
  return list.sort((a, b) => BACKGROUND_SHELVES.indexOf(a.shelf) - BACKGROUND_SHELVES.indexOf(b.shelf));
}

export const BACKGROUND_PRESETS: readonly BackgroundPreset[] = buildCatalogue();

const byKey = new Map(BACKGROUND_PRESETS.map((p) => [p.key, p]));

export const backgroundPreset = (key: string): BackgroundPreset | null => byKey.get(key) ?? null;

const BACKGROUND_KINDS = new Set(['bg-solid', ...BACKGROUND_EFFECTS.map(([kind]) => kind)]);

export const isBackgroundEffect = (effect: Pick<ClipEffect, 'type'>): boolean => BACKGROUND_KINDS.has(effect.type);

export function presetEffects(preset: BackgroundPreset): ClipEffect[] {
  return [{ id: 'fx-1', type: preset.kind, enabled: true, params: { ...preset.params } }];
}

/** The entries of a shelf ("All" for every shelf) whose search text holds every word of the query. */
export function backgroundEntries(shelf: string, query: string): BackgroundPreset[] {
  const words = query.toLowerCase().split(/\s+/).filter((w) => w !== '');
  return BACKGROUND_PRESETS.filter((p) => (shelf === 'All' || p.shelf === shelf)
    && words.every((w) => `${p.name} ${p.shelf} ${p.words}`.toLowerCase().includes(w)));
}

export interface AddedBackground {
  readonly command: EditCommand;
  readonly clipId: string;
  readonly trackId: string;
}

function freeTrackName(sequence: Sequence): string {
  const taken = new Set(sequence.tracks.map((t) => t.name));
  if (!taken.has('Background')) return 'Background';
  let n = 2;
  while (taken.has(`Background ${n}`)) n += 1;
  return `Background ${n}`;
}

export interface BackgroundPlace {
  readonly trackId: string;
  /** The track to add first, when a new one is needed. */
  readonly commands: readonly EditCommand[];
}

/**
 * Where a background clip over [start, start + duration) goes: the lowest picture track when it is a
 * free, unlocked "Background…" video track, else a new "Background" track just below the lowest
 * picture track (with none, where the sound tracks begin, else at the end).
 */
export function backgroundPlace(sequence: Sequence, start: number, duration: number, newId: () => string): BackgroundPlace {
  const visual = sequence.tracks.map((t, i) => [t, i] as [Track, number]).filter(([t]) => isVisualTrack(t));
  const lowest = visual.at(-1);
  const free = (t: Track) => t.clips.every((c) => clipEnd(c) <= start || c.start >= start + duration);
  if (lowest !== undefined && lowest[0].kind === 'video' && lowest[0].name.startsWith('Background') && !lowest[0].locked && free(lowest[0])) {
    return { trackId: lowest[0].id, commands: [] };
  }
  const firstAudio = sequence.tracks.findIndex((t) => t.kind === 'audio');
  const index = lowest !== undefined ? lowest[1] + 1 : firstAudio >= 0 ? firstAudio : sequence.tracks.length;
  const track = { ...newTrack(newId(), 'video'), name: freeTrackName(sequence) };
  return { trackId: track.id, commands: [{ type: 'addTrack', sequenceId: sequence.id, track, index }] };
}

/** Adds a background from the playhead for five seconds or to the sequence's end, whichever is longer. */
export function addBackgroundClip(sequence: Sequence, preset: BackgroundPreset, playhead: number, newId: () => string): AddedBackground {
  const fps = sequence.fps.numerator / sequence.fps.denominator;
  const start = Math.max(0, Math.round(playhead));
  const duration = Math.max(Math.max(1, Math.round(5 * fps)), sequenceEnd(sequence) - start);
  const clipId = newId();
  const clip = newShapeClip({ id: clipId, start, duration, shape: 'rectangle', name: preset.name, effects: presetEffects(preset) });
  const place = backgroundPlace(sequence, start, duration, newId);
  const insert: EditCommand = { type: 'insertClip', sequenceId: sequence.id, trackId: place.trackId, clip };
  return { command: { type: 'batch', label: `Add ${preset.name}`, commands: [...place.commands, insert] }, clipId, trackId: place.trackId };
}
