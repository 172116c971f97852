// The single gate of the project document: every rule of format 7, checked over a value of any
// shape, each broken rule reported as "{path}: {message}". The walk never stops at the first
// problem; it skips only checks that depend on a part already found broken.

import { cacheKeyOf } from './contentKey';
import {
  ASPECTS, BLEND_MODES, CAPTION_PLACEMENTS, CAPTION_SIZES, CLIP_COMMON_KEYS, CLIP_KIND_KEYS, CLIP_KINDS,
  COLOUR_SPACES, LABELS, MASK_TYPES, MEDIA_KINDS, PROPERTIES, PROPERTY_RULES, SHAPES, STREAMS, STUDIOS,
  TEXT_ALIGNS, TEXT_CASES, TRACK_KINDS, mediaFrames, trackAccepts,
  type ClipKind, type Property, type TrackKind,
} from './project';
import { checkCurve, curveMean } from '../keyframes/speedCurve';

type Json = Record<string, unknown>;

const MAX_WHOLE = Number.MAX_SAFE_INTEGER;
const MAX_PAYLOAD_DEPTH = 64;

export const DEFAULT_PROJECT_ERROR_TITLE = 'Not a valid Durira project';

/** A document that must be valid and is not; keeps the list of problems. */
export class ProjectError extends Error {
  readonly problems: readonly string[];

  constructor(problems: readonly string[], title: string = DEFAULT_PROJECT_ERROR_TITLE) {
    super(`${title}:\n${problems.map((problem) => `- ${problem}`).join('\n')}`);
    this.name = 'ProjectError';
    this.problems = [...problems];
  }
}

/** Project-relative media path: "/"-separated, no empty or "." part, no root, drive or URL. */
export function isProjectRelativePath(path: string): boolean {
  if (path === '' || path.includes('\\') || path.startsWith('/')) return false;
  if (/^[A-Za-z]:/.test(path) || /^[A-Za-z][A-Za-z0-9+.-]*:\/\//.test(path)) return false;
  return path.split('/').every((part) => part !== '' && part !== '.');
}

const COLOUR = /^#[0-9a-f]{6}(?:[0-9a-f]{2})?$/;

function isPlainObject(value: unknown): value is Json {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  const proto: unknown = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

const isWhole = (value: unknown): value is number => typeof value === 'number' && Number.isInteger(value);
const isFiniteNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
const quoteList = (values: readonly string[]) => values.map((v) => `"${v}"`).join(', ');

function childPath(path: string, key: string): string {
  return path === '' ? key : `${path}.${key}`;
}

function itemPath(path: string, index: number): string {
  return `${path}[${index}]`;
}

/** Collects problems and offers the general checks; each returns whether the value passed. */
class Checker {
  readonly problems: string[] = [];

  add(path: string, message: string): false {
    this.problems.push(`${path === '' ? 'the project' : path}: ${message}`);
    return false;
  }

  /** An object with exactly these keys; true only when every expected key is present. */
  object(value: unknown, path: string, keys: readonly string[]): value is Json {
    if (!isPlainObject(value)) return this.add(path, 'should be an object');
    let complete = true;
    for (const key of keys) {
      if (!Object.hasOwn(value, key)) complete = this.add(path, `is missing "${key}"`);
    }
    for (const key of Object.keys(value)) {
      if (!keys.includes(key)) this.add(path, `has an unknown field "${key}"`);
    }
    return complete;
  }

  /**
   * A record tagged by `kind`, one of the table's kinds, with exactly the keys of its kind; true
   * only when the kind is known and every key of it is present.
   */
  tagged(
    value: unknown,
    path: string,
    noun: string,
    keysByKind: Readonly<Record<string, readonly string[]>>,
  ): value is Json & { kind: string } {
    if (!isPlainObject(value) || !Object.hasOwn(value, 'kind')) return this.add(path, `should be ${noun} with a kind`);
    if (!this.oneOf(value.kind, `${path}.kind`, Object.keys(keysByKind))) return false;
    return this.object(value, path, keysByKind[value.kind]);
  }

  plainObject(value: unknown, path: string): value is Json {
    return isPlainObject(value) || this.add(path, 'should be an object');
  }

  list(value: unknown, path: string): value is unknown[] {
    return Array.isArray(value) || this.add(path, 'should be an array');
  }

  text(value: unknown, path: string): value is string {
    return typeof value === 'string' || this.add(path, 'should be a string');
  }

  nonEmpty(value: unknown, path: string): value is string {
    return (typeof value === 'string' && value !== '') || this.add(path, 'should be a non-empty string');
  }

  nullableText(value: unknown, path: string): boolean {
    return value === null || this.text(value, path);
  }

  nullableNonEmpty(value: unknown, path: string): boolean {
    return value === null || this.nonEmpty(value, path);
  }

  boolean(value: unknown, path: string): value is boolean {
    return typeof value === 'boolean' || this.add(path, 'should be true or false');
  }

  number(value: unknown, path: string, min: number, max: number): value is number {
    if (isFiniteNumber(value) && value >= min && value <= max) return true;
    return this.add(path, `should be a number from ${min} to ${max}`);
  }

  nullableNumber(value: unknown, path: string, min: number, max: number): boolean {
    return value === null || this.number(value, path, min, max);
  }

  whole(value: unknown, path: string, min: number, max?: number): value is number {
    if (isWhole(value) && value >= min && value <= (max ?? MAX_WHOLE)) return true;
    return this.add(path, `should be a whole number from ${min}${max === undefined ? '' : ` to ${max}`}`);
  }

  nullableWhole(value: unknown, path: string, min: number, max: number): boolean {
    return value === null || this.whole(value, path, min, max);
  }

  oneOf<T extends string>(value: unknown, path: string, allowed: readonly T[]): value is T {
    return allowed.includes(value as T) || this.add(path, `should be one of ${quoteList(allowed)}`);
  }

  nullableOneOf(value: unknown, path: string, allowed: readonly string[]): boolean {
    return value === null || this.oneOf(value, path, allowed);
  }

  colour(value: unknown, path: string): value is string {
    return (typeof value === 'string' && COLOUR.test(value)) ||
      this.add(path, 'should be a colour, "#rrggbb" or "#rrggbbaa" in lower case');
  }

  nullableColour(value: unknown, path: string): boolean {
    return value === null || this.colour(value, path);
  }

  /** A generator payload: any JSON value with finite numbers, nested at most 64 levels. */
  json(value: unknown, path: string, depth = 0): boolean {
    if (value === null || typeof value === 'boolean' || typeof value === 'string') return true;
    if (typeof value === 'number') return this.number(value, path, -Infinity, Infinity);
    const isList = Array.isArray(value);
    if (!isList && !isPlainObject(value)) return this.add(path, 'is not JSON');
    if (depth + 1 > MAX_PAYLOAD_DEPTH) return this.add(path, 'is nested too deeply');
    let ok = true;
    if (isList) {
      value.forEach((item, i) => {
        ok = this.json(item, itemPath(path, i), depth + 1) && ok;
      });
    } else {
      for (const [key, item] of Object.entries(value)) ok = this.json(item, childPath(path, key), depth + 1) && ok;
    }
    return ok;
  }
}

interface SequenceFacts {
  readonly compound: unknown;
  readonly width: unknown;
  readonly height: unknown;
  readonly fps: unknown;
  readonly tracks: unknown;
}

interface Walk {
  readonly check: Checker;
  /** Each media id to its last complete entry. */
  readonly media: Map<string, Json>;
  /** Each sequence id to its first sequence. */
  readonly sequences: Map<string, SequenceFacts>;
  readonly trackIds: Set<string>;
  readonly clipIds: Set<string>;
}

const DOCUMENT_KEYS = ['schemaVersion', 'id', 'name', 'media', 'sequences'];
const MEDIA_KEYS = ['id', 'path', 'kind', 'durationSeconds'];
const SEQUENCE_KEYS = [
  'id', 'name', 'fps', 'width', 'height', 'colourSpace', 'aspect', 'tracks', 'markers', 'background', 'compound',
];
const TRACK_KEYS = ['id', 'kind', 'name', 'locked', 'hidden', 'muted', 'clips'];
const MARKER_KEYS = ['id', 'frame', 'label', 'colour'];
const TEXT_STYLE_KEYS = [
  'preset', 'font', 'weight', 'italic', 'underline', 'size', 'align', 'case', 'letterSpacing', 'lineHeight',
  'fill', 'strokes', 'shadows', 'glow', 'background',
];
const CAPTION_STYLE_KEYS = [
  'font', 'colour', 'highlight', 'outlineColour', 'outlineWidth', 'shadowColour', 'background', 'case',
  'wordsPerCard', 'lines', 'effect', 'animation',
];
const BACKGROUND_KEYS: Readonly<Record<string, readonly string[]>> = {
  colour: ['kind', 'colour'],
  blur: ['kind', 'amount'],
  image: ['kind', 'mediaId'],
};
const PAINT_KEYS: Readonly<Record<string, readonly string[]>> = {
  solid: ['kind', 'colour'],
  linear: ['kind', 'angle', 'stops'],
  radial: ['kind', 'stops'],
};

/** Checks a value against every rule of the format-7 document; an empty list means valid. */
export function validateProject(value: unknown): string[] {
  const check = new Checker();
  if (!check.object(value, '', DOCUMENT_KEYS)) return check.problems;
  if (value.schemaVersion !== 7) check.add('schemaVersion', 'should be 7');
  check.nonEmpty(value.id, 'id');
  check.text(value.name, 'name');

  const walk: Walk = { check, media: new Map(), sequences: new Map(), trackIds: new Set(), clipIds: new Set() };
  checkMedia(walk, value.media);

  const sequences = value.sequences;
  if (!check.list(sequences, 'sequences')) return check.problems;
  if (sequences.length === 0) check.add('sequences', 'should hold at least one sequence');
  for (const sequence of sequences) {
    if (isPlainObject(sequence) && typeof sequence.id === 'string' && !walk.sequences.has(sequence.id)) {
      walk.sequences.set(sequence.id, sequence as unknown as SequenceFacts);
    }
  }
  const seen = new Set<string>();
  sequences.forEach((sequence, i) => {
    const path = itemPath('sequences', i);
    if (isPlainObject(sequence) && typeof sequence.id === 'string') {
      if (seen.has(sequence.id)) check.add(`${path}.id`, `repeats sequence id "${sequence.id}"`);
      seen.add(sequence.id);
    }
    checkSequence(walk, sequence, path);
  });

  const main: unknown = sequences[0];
  if (isPlainObject(main) && main.compound === true) {
    check.add('sequences[0]', "is the main sequence, not a compound clip's");
  }
  for (const cycle of compoundCycles(walk.sequences)) {
    check.add('sequences', `a compound clip shows itself: ${cycle.join(' → ')}`);
  }
  return check.problems;
}

function checkMedia(walk: Walk, media: unknown): void {
  const { check } = walk;
  if (!check.list(media, 'media')) return;
  const used = new Set<string>();
  media.forEach((entry, i) => {
    const path = itemPath('media', i);
    if (!check.object(entry, path, MEDIA_KEYS)) return;
    const idValid = check.nonEmpty(entry.id, `${path}.id`);
    if (check.nonEmpty(entry.path, `${path}.path`) && !isProjectRelativePath(entry.path)) {
      check.add(`${path}.path`, `should be relative to the project folder with forward slashes, got "${entry.path}"`);
    }
    check.oneOf(entry.kind, `${path}.kind`, MEDIA_KINDS);
    if (entry.kind === 'image') {
      if (entry.durationSeconds !== null) check.add(`${path}.durationSeconds`, 'should be null for an image');
    } else {
      check.number(entry.durationSeconds, `${path}.durationSeconds`, 0.000001, Infinity);
    }
    if (idValid) {
      if (used.has(entry.id as string)) check.add(`${path}.id`, `repeats media id "${entry.id as string}"`);
      used.add(entry.id as string);
    }
    if (typeof entry.id === 'string') walk.media.set(entry.id, entry);
  });
}

interface Rate {
  readonly numerator: number;
  readonly denominator: number;
}

function checkSequence(walk: Walk, sequence: unknown, path: string): void {
  const { check } = walk;
  if (!check.object(sequence, path, SEQUENCE_KEYS)) return;
  const at = (key: string) => `${path}.${key}`;
  check.boolean(sequence.compound, at('compound'));
  checkBackground(walk, sequence.background, at('background'));
  check.nonEmpty(sequence.id, at('id'));
  check.text(sequence.name, at('name'));

  let rate: Rate | null = null;
  if (check.object(sequence.fps, at('fps'), ['numerator', 'denominator'])) {
    const fps = sequence.fps;
    const numeratorOk = check.whole(fps.numerator, at('fps.numerator'), 1, 1000000);
    const denominatorOk = check.whole(fps.denominator, at('fps.denominator'), 1, 1000000);
    if (numeratorOk && denominatorOk) rate = { numerator: fps.numerator as number, denominator: fps.denominator as number };
  }

  const widthOk = check.whole(sequence.width, at('width'), 2, 8192);
  const heightOk = check.whole(sequence.height, at('height'), 2, 8192);
  const width = sequence.width as number;
  const height = sequence.height as number;
  if (widthOk && heightOk && (width % 2 !== 0 || height % 2 !== 0)) {
    check.add(path, 'width and height should be even (H.264 needs it)');
  }
  check.oneOf(sequence.colourSpace, at('colourSpace'), COLOUR_SPACES);
  if (check.oneOf(sequence.aspect, at('aspect'), ASPECTS) && sequence.aspect !== 'custom' && widthOk && heightOk) {
    const [across, down] = sequence.aspect.split(':').map(Number);
    if (width * down !== height * across) check.add(path, `${width}×${height} is not ${sequence.aspect}`);
  }
  checkMarkers(walk, sequence.markers, at('markers'), null);

  if (!check.list(sequence.tracks, at('tracks'))) return;
  sequence.tracks.forEach((track, i) => {
    checkTrack(walk, track, itemPath(at('tracks'), i), rate, sequence);
  });
}

function checkBackground(walk: Walk, background: unknown, path: string): void {
  const { check } = walk;
  if (!check.tagged(background, path, 'a background', BACKGROUND_KEYS)) return;
  switch (background.kind) {
    case 'colour':
      check.colour(background.colour, `${path}.colour`);
      break;
    case 'blur':
      check.number(background.amount, `${path}.amount`, 0, 1);
      break;
    case 'image': {
      const media = typeof background.mediaId === 'string' ? walk.media.get(background.mediaId) : undefined;
      if (media === undefined) {
        check.add(`${path}.mediaId`, `names no media in the project ("${String(background.mediaId)}")`);
      } else if (media.kind !== 'image') {
        check.add(`${path}.mediaId`, 'should name a still image');
      }
      break;
    }
  }
}

/** Markers of a sequence (no upper frame bound) or of a clip (up to its last frame). */
function checkMarkers(walk: Walk, markers: unknown, path: string, lastFrame: number | null): void {
  const { check } = walk;
  if (!check.list(markers, path)) return;
  const used = new Set<string>();
  markers.forEach((marker, i) => {
    const at = itemPath(path, i);
    if (!check.object(marker, at, MARKER_KEYS)) return;
    if (check.nonEmpty(marker.id, `${at}.id`)) {
      if (used.has(marker.id)) check.add(`${at}.id`, `repeats marker id "${marker.id}"`);
      used.add(marker.id);
    }
    check.whole(marker.frame, `${at}.frame`, 0, lastFrame ?? undefined);
    check.text(marker.label, `${at}.label`);
    check.nonEmpty(marker.colour, `${at}.colour`);
  });
}

function checkTrack(walk: Walk, track: unknown, path: string, rate: Rate | null, sequence: Json): void {
  const { check } = walk;
  if (!check.object(track, path, TRACK_KEYS)) return;
  if (check.nonEmpty(track.id, `${path}.id`)) {
    if (walk.trackIds.has(track.id)) check.add(`${path}.id`, `repeats track id "${track.id}"`);
    walk.trackIds.add(track.id);
  }
  const kindOk = check.oneOf(track.kind, `${path}.kind`, TRACK_KINDS);
  check.text(track.name, `${path}.name`);
  check.boolean(track.locked, `${path}.locked`);
  check.boolean(track.hidden, `${path}.hidden`);
  check.boolean(track.muted, `${path}.muted`);
  if (!check.list(track.clips, `${path}.clips`) || rate === null) return;

  let previous: { id: string; end: number } | null = null;
  track.clips.forEach((clip, j) => {
    const at = itemPath(`${path}.clips`, j);
    const before = check.problems.length;
    checkClip(walk, clip, at, rate, sequence);
    if (check.problems.length !== before) return;
    const passed = clip as Json & { id: string; kind: ClipKind; start: number; duration: number; stream?: 'video' | 'audio' };
    if (walk.clipIds.has(passed.id)) check.add(`${at}.id`, `repeats clip id "${passed.id}"`);
    walk.clipIds.add(passed.id);
    if (kindOk && !trackAccepts(track.kind as TrackKind, passed)) {
      const stream = passed.kind === 'media' ? ` (${String(passed.stream)})` : '';
      check.add(at, `a ${String(track.kind)} track cannot hold a ${passed.kind} clip${stream}`);
    }
    if (previous !== null && passed.start < previous.end) {
      check.add(at, `overlaps clip "${previous.id}" (starts at ${passed.start}, before ${previous.end})`);
    }
    previous = { id: passed.id, end: passed.start + passed.duration };
  });
}

function checkClip(walk: Walk, clip: unknown, path: string, rate: Rate, sequence: Json): void {
  const { check } = walk;
  const at = (key: string) => `${path}.${key}`;
  if (!isPlainObject(clip) || !Object.hasOwn(clip, 'kind')) {
    check.add(path, 'should be a clip object with a kind');
    return;
  }
  if (!check.oneOf(clip.kind, at('kind'), CLIP_KINDS)) return;
  const kind = clip.kind;
  const before = check.problems.length;
  check.object(clip, path, [...CLIP_COMMON_KEYS, ...CLIP_KIND_KEYS[kind]]);
  if (check.problems.length !== before) return;

  check.nonEmpty(clip.id, at('id'));
  check.whole(clip.start, at('start'), 0);
  const durationOk = check.whole(clip.duration, at('duration'), 1);
  const duration = durationOk ? (clip.duration as number) : 1;
  check.nullableNonEmpty(clip.linkGroup, at('linkGroup'));

  checkKeyframes(walk, clip.keyframes, at('keyframes'), duration);
  if (check.plainObject(clip.values, at('values'))) {
    for (const [key, value] of Object.entries(clip.values)) {
      if (check.oneOf(key, at(`values.${key}`), PROPERTIES)) checkValue(walk, value, at(`values.${key}`), key);
    }
  }
  checkEffects(walk, clip.effects, at('effects'));
  checkMask(walk, clip.mask, at('mask'));

  const inLength = checkTransition(walk, clip.transitionIn, at('transitionIn'));
  const outLength = checkTransition(walk, clip.transitionOut, at('transitionOut'));
  if (durationOk && inLength + outLength > duration) {
    check.add(path, `transitions in and out (${inLength + outLength} frames) are longer than the clip (${duration})`);
  }

  checkMarkers(walk, clip.markers, at('markers'), duration - 1);
  check.boolean(clip.enabled, at('enabled'));
  check.nullableText(clip.name, at('name'));
  check.nullableOneOf(clip.label, at('label'), LABELS);
  check.boolean(clip.flipX, at('flipX'));
  check.boolean(clip.flipY, at('flipY'));
  check.oneOf(clip.blend, at('blend'), BLEND_MODES);

  if (check.object(clip.animations, at('animations'), ['in', 'out', 'loop'])) {
    const animations = clip.animations;
    const animIn = checkTransition(walk, animations.in, at('animations.in'));
    const animOut = checkTransition(walk, animations.out, at('animations.out'));
    checkTransition(walk, animations.loop, at('animations.loop'));
    if (durationOk && animIn + animOut > duration) {
      check.add(at('animations'), `animations in and out (${animIn + animOut} frames) are longer than the clip (${duration})`);
    }
  }

  switch (kind) {
    case 'media':
      checkMediaClip(walk, clip, path, rate, durationOk, before);
      break;
    case 'text':
      check.text(clip.text, at('text'));
      checkTextStyle(walk, clip.style, at('style'));
      break;
    case 'caption':
      checkCaptionClip(walk, clip, path, duration);
      break;
    case 'shape':
      check.oneOf(clip.shape, at('shape'), SHAPES);
      check.nonEmpty(clip.fill, at('fill'));
      break;
    case 'generator':
      checkGeneratorClip(walk, clip, path, before);
      break;
    case 'compound':
      checkCompoundClip(walk, clip, path, rate, sequence);
      break;
    case 'adjustment':
      checkAdjustmentClip(walk, clip, path);
      break;
  }
}

function checkKeyframes(walk: Walk, keyframes: unknown, path: string, duration: number): void {
  const { check } = walk;
  if (!check.plainObject(keyframes, path)) return;
  for (const [property, lane] of Object.entries(keyframes)) {
    const lanePath = `${path}.${property}`;
    if (!check.oneOf(property, lanePath, PROPERTIES) || !check.list(lane, lanePath)) continue;
    if (lane.length === 0) check.add(lanePath, 'should hold at least one keyframe, or be left out');
    let previousFrame: number | null = null;
    lane.forEach((keyframe, k) => {
      const at = itemPath(lanePath, k);
      if (!check.object(keyframe, at, ['frame', 'value', 'easing'])) return;
      if (check.whole(keyframe.frame, `${at}.frame`, 0, duration - 1)) {
        if (previousFrame !== null && keyframe.frame <= previousFrame) {
          check.add(`${at}.frame`, 'should be after the keyframe before it');
        }
        previousFrame = keyframe.frame;
      }
      checkValue(walk, keyframe.value, `${at}.value`, property);
      checkEasing(walk, keyframe.easing, `${at}.easing`);
    });
  }
}

function checkValue(walk: Walk, value: unknown, path: string, property: Property): void {
  const { check } = walk;
  const rule = PROPERTY_RULES[property];
  if (!check.list(value, path)) return;
  if (value.length !== rule.count) {
    check.add(path, `should hold ${rule.count} numbers`);
    return;
  }
  value.forEach((n, i) => check.number(n, itemPath(path, i), rule.min, rule.max));
}

function checkEasing(walk: Walk, easing: unknown, path: string): void {
  const { check } = walk;
  if (!isPlainObject(easing) || !Object.hasOwn(easing, 'type')) {
    check.add(path, 'should be an object with a type');
    return;
  }
  if (easing.type === 'bezier') {
    if (!check.object(easing, path, ['type', 'handles'])) return;
    const handles = easing.handles;
    if (!check.list(handles, `${path}.handles`)) return;
    if (handles.length !== 4) {
      check.add(`${path}.handles`, 'should hold 4 numbers');
      return;
    }
    handles.forEach((n, i) => {
      const x = i % 2 === 0;
      check.number(n, itemPath(`${path}.handles`, i), x ? 0 : -10, x ? 1 : 10);
    });
    return;
  }
  check.oneOf(easing.type, `${path}.type`, ['linear', 'hold', 'bezier']);
  check.object(easing, path, ['type']);
}

function checkParams(walk: Walk, params: unknown, path: string): void {
  const { check } = walk;
  if (!check.plainObject(params, path)) return;
  for (const [key, value] of Object.entries(params)) {
    const at = `${path}.${key}`;
    if (typeof value === 'number') check.number(value, at, -Infinity, Infinity);
    else if (typeof value !== 'string' && typeof value !== 'boolean') check.add(at, 'should be a number, string or true/false');
  }
}

function checkEffects(walk: Walk, effects: unknown, path: string): void {
  const { check } = walk;
  if (!check.list(effects, path)) return;
  const used = new Set<string>();
  effects.forEach((effect, i) => {
    const at = itemPath(path, i);
    if (!check.object(effect, at, ['id', 'type', 'enabled', 'params'])) return;
    if (check.nonEmpty(effect.id, `${at}.id`)) {
      if (used.has(effect.id)) check.add(`${at}.id`, `repeats effect id "${effect.id}"`);
      used.add(effect.id);
    }
    check.nonEmpty(effect.type, `${at}.type`);
    check.boolean(effect.enabled, `${at}.enabled`);
    checkParams(walk, effect.params, `${at}.params`);
  });
}

function checkMask(walk: Walk, mask: unknown, path: string): void {
  const { check } = walk;
  if (mask === null || !check.object(mask, path, ['type', 'params', 'feather', 'inverted'])) return;
  check.oneOf(mask.type, `${path}.type`, MASK_TYPES);
  check.number(mask.feather, `${path}.feather`, 0, 1000);
  check.boolean(mask.inverted, `${path}.inverted`);
  if (!check.plainObject(mask.params, `${path}.params`)) return;
  for (const [key, value] of Object.entries(mask.params)) {
    const at = `${path}.params.${key}`;
    if (typeof value === 'number') check.number(value, at, -Infinity, Infinity);
    else if (typeof value !== 'string') check.add(at, 'should be a number or a string');
  }
}

/** A transition or an animation; answers its length when valid, else 0. */
function checkTransition(walk: Walk, transition: unknown, path: string): number {
  const { check } = walk;
  if (transition === null || !check.object(transition, path, ['type', 'duration', 'params'])) return 0;
  check.nonEmpty(transition.type, `${path}.type`);
  checkParams(walk, transition.params, `${path}.params`);
  return check.whole(transition.duration, `${path}.duration`, 1) ? transition.duration : 0;
}

function checkMediaClip(walk: Walk, clip: Json, path: string, rate: Rate, durationOk: boolean, clipStart: number): void {
  const { check } = walk;
  const at = (key: string) => `${path}.${key}`;
  check.oneOf(clip.stream, at('stream'), STREAMS);
  check.boolean(clip.reversed, at('reversed'));
  check.boolean(clip.freeze, at('freeze'));
  check.number(clip.sourceIn, at('sourceIn'), 0, Infinity);
  const speedOk = check.number(clip.speed, at('speed'), 0.1, 100);
  check.boolean(clip.keepPitch, at('keepPitch'));
  const freeze = clip.freeze === true;
  if (freeze && (clip.reversed === true || clip.speed !== 1)) {
    check.add(path, 'a freeze frame has speed 1 and is not reversed');
  }
  if (clip.curve !== null) {
    const curveProblems = checkCurve(clip.curve);
    for (const problem of curveProblems) check.add(at('curve'), problem);
    if (freeze) {
      check.add(path, 'a freeze frame has no speed curve');
    } else if (curveProblems.length === 0 && durationOk && speedOk) {
      const mean = curveMean(clip.curve as never, clip.duration as number);
      if (Math.abs((clip.speed as number) - mean) > 0.000001 * Math.max(1, mean)) {
        check.add(at('speed'), `is ${String(clip.speed)}, not its curve's mean over the clip (${mean})`);
      }
    }
  }
  if (!check.nonEmpty(clip.mediaId, at('mediaId'))) return;
  const media = walk.media.get(clip.mediaId);
  if (media === undefined) {
    check.add(at('mediaId'), `names no media in the project ("${clip.mediaId}")`);
    return;
  }
  if (media.kind === 'audio' && clip.stream !== 'audio') check.add(path, 'audio media has no video stream');
  if (media.kind === 'image') {
    if (clip.stream !== 'video') check.add(path, 'an image has no audio stream');
    if (clip.reversed === true || freeze) check.add(path, 'an image clip is neither reversed nor a freeze frame');
  }
  if (check.problems.length !== clipStart || media.kind === 'image') return;
  const frames = mediaFrames({ durationSeconds: media.durationSeconds as number | null }, rate);
  const sourceIn = clip.sourceIn as number;
  const used = freeze ? sourceIn + 1 : sourceIn + (clip.duration as number) * (clip.speed as number);
  if (used > frames + 0.000001) check.add(path, `plays source frames up to ${used}, past the media's ${frames}`);
}

function checkCaptionClip(walk: Walk, clip: Json, path: string, duration: number): void {
  const { check } = walk;
  const at = (key: string) => `${path}.${key}`;
  check.text(clip.text, at('text'));
  check.nonEmpty(clip.preset, at('preset'));
  check.oneOf(clip.size, at('size'), CAPTION_SIZES);
  check.oneOf(clip.placement, at('placement'), CAPTION_PLACEMENTS);
  checkCaptionStyle(walk, clip.style, at('style'));
  if (!check.list(clip.words, at('words'))) return;
  let previousEnd: number | null = null;
  clip.words.forEach((word, k) => {
    const wordPath = itemPath(at('words'), k);
    const before = check.problems.length;
    if (!check.object(word, wordPath, ['text', 'start', 'end'])) return;
    check.nonEmpty(word.text, `${wordPath}.text`);
    if (check.whole(word.start, `${wordPath}.start`, 0, duration - 1)) {
      if (check.whole(word.end, `${wordPath}.end`, 1, duration) && word.end <= word.start) {
        check.add(wordPath, 'ends before it starts');
      }
    }
    if (check.problems.length !== before) return;
    const start = word.start as number;
    if (previousEnd !== null && start < previousEnd) check.add(wordPath, 'starts before the word before it ends');
    previousEnd = word.end as number;
  });
}

function checkGeneratorClip(walk: Walk, clip: Json, path: string, clipStart: number): void {
  const { check } = walk;
  const scene = clip.scene;
  if (check.object(scene, `${path}.scene`, ['studio', 'payload'])) {
    check.oneOf(scene.studio, `${path}.scene.studio`, STUDIOS);
    check.json(scene.payload, `${path}.scene.payload`);
  }
  if (!check.nonEmpty(clip.cacheKey, `${path}.cacheKey`)) return;
  if (check.problems.length === clipStart && isPlainObject(scene) && clip.cacheKey !== cacheKeyOf(scene as never)) {
    check.add(`${path}.cacheKey`, "is not the cache key of the clip's scene");
  }
}

function checkCompoundClip(walk: Walk, clip: Json, path: string, rate: Rate, sequence: Json): void {
  const { check } = walk;
  check.whole(clip.sourceIn, `${path}.sourceIn`, 0);
  if (!check.nonEmpty(clip.sequenceId, `${path}.sequenceId`)) return;
  const inner = walk.sequences.get(clip.sequenceId);
  if (inner === undefined) {
    check.add(`${path}.sequenceId`, `names no sequence in the project ("${clip.sequenceId}")`);
    return;
  }
  if (inner.compound !== true) {
    check.add(`${path}.sequenceId`, `names a sequence that is not a compound clip's ("${clip.sequenceId}")`);
    return;
  }
  const innerFps = isPlainObject(inner.fps) ? inner.fps : {};
  if (inner.width !== sequence.width || inner.height !== sequence.height ||
    innerFps.numerator !== rate.numerator || innerFps.denominator !== rate.denominator) {
    check.add(path, 'shows a sequence of another size or rate than its own');
  }
}

function checkAdjustmentClip(walk: Walk, clip: Json, path: string): void {
  const { check } = walk;
  for (const key of ['keyframes', 'values'] as const) {
    const record = clip[key];
    if (!isPlainObject(record)) continue;
    for (const property of Object.keys(record)) {
      if (property !== 'opacity') check.add(`${path}.${key}.${property}`, 'an adjustment clip changes only its opacity');
    }
  }
  if (clip.flipX === true || clip.flipY === true) check.add(path, 'an adjustment clip is not flipped');
  const animations = clip.animations;
  if (isPlainObject(animations) && (animations.in !== null || animations.out !== null || animations.loop !== null)) {
    check.add(`${path}.animations`, 'an adjustment clip has no animations');
  }
}

function checkTextStyle(walk: Walk, style: unknown, path: string): void {
  const { check } = walk;
  if (!check.object(style, path, TEXT_STYLE_KEYS)) return;
  const at = (key: string) => `${path}.${key}`;
  check.nonEmpty(style.preset, at('preset'));
  check.nonEmpty(style.font, at('font'));
  check.number(style.weight, at('weight'), 1, 1000);
  check.boolean(style.italic, at('italic'));
  check.boolean(style.underline, at('underline'));
  check.number(style.size, at('size'), 1, 2000);
  check.oneOf(style.align, at('align'), TEXT_ALIGNS);
  check.oneOf(style.case, at('case'), TEXT_CASES);
  check.number(style.letterSpacing, at('letterSpacing'), -0.5, 2);
  check.nullableNumber(style.lineHeight, at('lineHeight'), 0.5, 4);
  checkPaint(walk, style.fill, at('fill'));

  if (check.list(style.strokes, at('strokes'))) {
    if (style.strokes.length > 4) check.add(at('strokes'), 'should hold at most 4 outlines');
    style.strokes.forEach((stroke, i) => {
      const s = itemPath(at('strokes'), i);
      if (!check.object(stroke, s, ['colour', 'width'])) return;
      check.colour(stroke.colour, `${s}.colour`);
      check.number(stroke.width, `${s}.width`, 0, 1);
    });
  }
  if (check.list(style.shadows, at('shadows'))) {
    if (style.shadows.length > 4) check.add(at('shadows'), 'should hold at most 4 shadows');
    style.shadows.forEach((shadow, i) => {
      const s = itemPath(at('shadows'), i);
      if (!check.object(shadow, s, ['colour', 'x', 'y', 'blur'])) return;
      check.colour(shadow.colour, `${s}.colour`);
      check.number(shadow.x, `${s}.x`, -2, 2);
      check.number(shadow.y, `${s}.y`, -2, 2);
      check.number(shadow.blur, `${s}.blur`, 0, 2);
    });
  }
  const glow = style.glow;
  if (glow !== null && check.object(glow, at('glow'), ['colour', 'radius', 'strength'])) {
    check.colour(glow.colour, at('glow.colour'));
    check.number(glow.radius, at('glow.radius'), 0, 2);
    check.number(glow.strength, at('glow.strength'), 0, 1);
  }
  const background = style.background;
  if (background !== null && check.object(background, at('background'), ['colour', 'shape', 'padX', 'padY', 'radius'])) {
    check.colour(background.colour, at('background.colour'));
    check.oneOf(background.shape, at('background.shape'), ['box', 'lines']);
    check.number(background.padX, at('background.padX'), 0, 3);
    check.number(background.padY, at('background.padY'), 0, 3);
    check.number(background.radius, at('background.radius'), 0, 3);
  }
}

function checkPaint(walk: Walk, paint: unknown, path: string): void {
  const { check } = walk;
  if (!check.tagged(paint, path, 'a paint', PAINT_KEYS)) return;
  if (paint.kind === 'solid') {
    check.colour(paint.colour, `${path}.colour`);
    return;
  }
  if (paint.kind === 'linear') check.number(paint.angle, `${path}.angle`, -360, 360);
  const stops = paint.stops;
  if (!check.list(stops, `${path}.stops`)) return;
  if (stops.length < 2 || stops.length > 8) check.add(`${path}.stops`, 'should hold 2 to 8 stops');
  let previousAt: number | null = null;
  stops.forEach((stop, i) => {
    const at = itemPath(`${path}.stops`, i);
    if (!check.object(stop, at, ['at', 'colour'])) return;
    if (check.number(stop.at, `${at}.at`, 0, 1)) {
      if (previousAt !== null && stop.at < previousAt) check.add(at, 'comes before the stop before it');
      else previousAt = stop.at;
    }
    check.colour(stop.colour, `${at}.colour`);
  });
}

function checkCaptionStyle(walk: Walk, style: unknown, path: string): void {
  const { check } = walk;
  if (!check.object(style, path, CAPTION_STYLE_KEYS)) return;
  const at = (key: string) => `${path}.${key}`;
  check.nullableNonEmpty(style.font, at('font'));
  for (const key of ['colour', 'highlight', 'outlineColour'] as const) check.nullableColour(style[key], at(key));
  check.nullableNumber(style.outlineWidth, at('outlineWidth'), 0, 1);
  for (const key of ['shadowColour', 'background'] as const) check.nullableColour(style[key], at(key));
  check.nullableOneOf(style.case, at('case'), TEXT_CASES);
  check.nullableWhole(style.wordsPerCard, at('wordsPerCard'), 1, 12);
  check.nullableWhole(style.lines, at('lines'), 1, 3);
  check.nullableNonEmpty(style.effect, at('effect'));
  check.nullableNonEmpty(style.animation, at('animation'));
}

/** Every chain of compound clips that leads back to where it began, in the order found. */
function compoundCycles(sequences: ReadonlyMap<string, SequenceFacts>): string[][] {
  const cycles: string[][] = [];
  const finished = new Set<string>();
  const path: string[] = [];

  const children = (sequence: SequenceFacts): string[] => {
    const ids: string[] = [];
    if (!Array.isArray(sequence.tracks)) return ids;
    for (const track of sequence.tracks) {
      if (!isPlainObject(track) || !Array.isArray(track.clips)) continue;
      for (const clip of track.clips) {
        if (isPlainObject(clip) && clip.kind === 'compound' && typeof clip.sequenceId === 'string' &&
          !ids.includes(clip.sequenceId)) {
          ids.push(clip.sequenceId);
        }
      }
    }
    return ids;
  };

  const visit = (id: string): void => {
    const place = path.indexOf(id);
    if (place >= 0) {
      cycles.push([...path.slice(place), id]);
      return;
    }
    const sequence = sequences.get(id);
    if (finished.has(id) || sequence === undefined) return;
    path.push(id);
    for (const child of children(sequence)) visit(child);
    path.pop();
    finished.add(id);
  };

  for (const id of sequences.keys()) visit(id);
  return cycles;
}
