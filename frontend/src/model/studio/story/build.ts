// A story as timeline material: frame sizes, borrowed footage, the shots of every scene as clips with
// their moves, grade and transitions, the captions in the look's style, the hidden scene data, the voice,
// sound design and music, the markers, and the commands that add it all as one step.

import type {
  Aspect, CaptionClip, CaptionPlacement, CaptionSize, CaptionWord, Clip, ClipEffect, ClipTransition, Keyframe, Marker,
  MediaKind, MediaRef, Track, TrackKind,
} from '../../document/project';
import {
  ASPECTS, EMPTY_CAPTION_STYLE, newAdjustmentClip, newCaptionClip, newGeneratorClip, newMediaClip, newTrack,
} from '../../document/project';
import type { EditCommand } from '../../edit/commands';
import { pyRound } from '../../py';
import type { StockClip } from '../../stock/clips';
import type { HeardWord } from '../takeSound';
import { gradeParts, storyFormat, type StoryLook, type StoryLookRow } from './looks';
import { clipShots, motionKeyframes, pictureShots, punchTransform, STORY_FPS, type ShotLook } from './shots';
import { sceneTiming, type SceneTiming } from './timing';

export const ADD_STORY_LABEL = 'Add a story';
export const NO_SCENES = 'a story needs at least one scene';
export const EMPTY_NARRATION = 'the narration is empty';
/** Music plays 22 dB under the voice before it is ducked. */
export const MUSIC_VOLUME = 10 ** (-22 / 20);
const FRAME_EPSILON = 0.000001;
const LOOP_EPSILON = 1e-9;

// ---- Sizes ----

const HEIGHTS: Readonly<Record<string, number>> = { '480p': 480, '720p': 720, '1080p': 1080 };

const even = (x: number) => (x % 2 === 0 ? x : x + 1);

/** The frame of a story of `shape` at `resolution`, both sides even. */
export function frameSize(shape: string, resolution: string): { width: number; height: number } {
  const h = HEIGHTS[resolution] ?? 720;
  const wide = even(pyRound((h * 16) / 9));
  switch (shape) {
    case '9:16':
      return { width: h, height: wide };
    case '1:1':
      return { width: h, height: h };
    case '4:5':
      return { width: h, height: even(pyRound((h * 5) / 4)) };
    default:
      return { width: wide, height: h };
  }
}

export const storyAspect = (shape: string): Aspect =>
  shape !== 'custom' && (ASPECTS as readonly string[]).includes(shape) ? (shape as Aspect) : 'custom';

/** The shape of a sequence that already holds clips. */
export function sequenceShape(width: number, height: number): '1:1' | '9:16' | '16:9' {
  const ratio = width / height;
  if (Math.abs(ratio - 1) <= 0.05) return '1:1';
  return height > width ? '9:16' : '16:9';
}

// ---- Captions ----

export interface CaptionSettings {
  readonly enabled: boolean;
  readonly style: string | null;
  readonly color?: string;
  readonly highlightColor?: string;
  readonly position?: string;
  readonly fontSize?: string;
  readonly font?: string;
}

/** Shares of the frame height by caption size name. */
export const CAPTION_SHARES: Readonly<Record<string, number>> = {
  xs: 0.022, sm: 0.032, md: 0.045, lg: 0.06, xl: 0.075, xxl: 0.092, small: 0.028, medium: 0.042, large: 0.058,
};

const SIZE_ORDER: readonly CaptionSize[] = ['md', 'xs', 'sm', 'lg', 'xl', 'xxl'];

/** The caption size that shows a look's size as large on a `width` × `height` frame as it was meant. */
export function captionSize(lookSize: string | undefined, width: number, height: number): CaptionSize {
  const share = CAPTION_SHARES[lookSize ?? ''] ?? CAPTION_SHARES.md;
  const wanted = (share * Math.max(height, 0.75 * width)) / height;
  let best: CaptionSize = 'md';
  for (const key of SIZE_ORDER) {
    if (Math.abs(CAPTION_SHARES[key] - wanted) < Math.abs(CAPTION_SHARES[best] - wanted)) best = key;
  }
  return best;
}

const HEX = /^#[0-9a-fA-F]{6}$/;

/** The caption settings of a story: the switch and style, with the look's colours, place and size. */
export function captionSettings(on: boolean, style: string | null, look: StoryLookRow | null): CaptionSettings {
  if (look === null) return { enabled: on, style };
  const c = look.caption;
  return {
    enabled: on, style, color: c.color, highlightColor: c.highlight_color, position: c.position, fontSize: c.font_size,
    ...(style === c.style ? { font: c.font } : {}),
  };
}

export interface TimedWordFrames {
  readonly text: string;
  readonly start: number;
  readonly end: number;
}

/** Heard words in frames of the whole story. */
export const wordFrames = (words: readonly HeardWord[]): TimedWordFrames[] =>
  words
    .filter((w) => Number.isFinite(w.start) && Number.isFinite(w.end) && w.word.trim() !== '')
    .map((w) => ({ text: w.word.trim(), start: Math.max(0, pyRound(w.start * STORY_FPS)), end: pyRound(w.end * STORY_FPS) }));

/** The words of a clip over [start, start + frames) of the story, relative to the clip and never overlapping. */
export function wordsWithin(words: readonly TimedWordFrames[], start: number, frames: number): CaptionWord[] {
  const out: CaptionWord[] = [];
  let previousEnd = 0;
  for (const w of words) {
    if (w.start < start || w.start >= start + frames) continue;
    const from = Math.max(w.start - start, previousEnd);
    const to = Math.min(frames, Math.max(w.end - start, from + 1));
    if (to <= from || from >= frames) continue;
    out.push({ text: w.text, start: from, end: to });
    previousEnd = to;
  }
  return out;
}

export interface CaptionClipRequest {
  readonly id: string;
  readonly start: number;
  readonly frames: number;
  readonly text: string;
  readonly words: readonly CaptionWord[];
  readonly settings: CaptionSettings;
  readonly width: number;
  readonly height: number;
}

/** A caption clip in a look's style, size and place; null for a clip with no text and no words. */
export function styledCaption(request: CaptionClipRequest): CaptionClip | null {
  const { settings } = request;
  const text = request.text.trim();
  if (text === '' && request.words.length === 0) return null;
  const placement: CaptionPlacement = ['bottom', 'center', 'top'].includes(settings.position ?? '')
    ? (settings.position as CaptionPlacement)
    : 'bottom';
  const colour = (hex: string | undefined) => (hex !== undefined && HEX.test(hex) ? hex.toLowerCase() : null);
  const font = settings.font !== undefined && settings.font.toLowerCase() !== 'montserrat' ? settings.font : null;
  return newCaptionClip({
    id: request.id, start: request.start, duration: request.frames, text, preset: settings.style || 'highlight',
    size: captionSize(settings.fontSize, request.width, request.height), placement,
    style: { ...EMPTY_CAPTION_STYLE, colour: colour(settings.color), highlight: colour(settings.highlightColor), font },
    words: request.words,
  });
}

// ---- Loops ----

export interface LoopPiece {
  /** Frames from the start of the run. */
  readonly at: number;
  readonly length: number;
  /** Source frame the piece starts on. */
  readonly sourceIn: number;
}

/** A run of `length` frames over a source of `source` frames from `offset`, starting over at its end; none for a source under a frame. */
export function loopSplit(length: number, source: number | null, offset = 0): LoopPiece[] {
  if (source === null || !(source > 0) || !Number.isFinite(source)) return [{ at: 0, length, sourceIn: 0 }];
  const pieces: LoopPiece[] = [];
  let at = 0;
  let from = Math.max(0, offset);
  while (at < length) {
    let left = Math.floor(source - from + LOOP_EPSILON);
    if (left < 1) {
      from = 0;
      left = Math.floor(source + LOOP_EPSILON);
    }
    // A source shorter than one frame has nothing to show.
    if (left < 1) return [];
    const piece = Math.min(left, length - at);
    pieces.push({ at, length: piece, sourceIn: from });
    at += piece;
    from = 0;
  }
  return pieces;
}

// ---- The story ----

export interface StoryScene {
  readonly sceneIndex: number;
  readonly narration: string;
  readonly durationSeconds: number;
  readonly visualPrompt?: string;
  readonly searchQueries?: readonly string[];
  readonly mood?: string | null;
  readonly candidates?: readonly StockClip[];
}

export interface Story {
  readonly scenes: readonly StoryScene[];
  readonly aspectRatio: string;
  readonly resolution: string;
  readonly look: StoryLook | null;
  readonly captions: CaptionSettings;
}

/** A project media item with what the builder needs to place it. */
export interface BuildMedia extends MediaRef {
  readonly width: number | null;
  readonly height: number | null;
}

export interface StoryMaterial {
  /** The media each scene shows, by scene index: painted pictures in order, or one video or picture. */
  readonly media: ReadonlyMap<number, readonly BuildMedia[]>;
  readonly music: BuildMedia | null;
  readonly soundDesign: BuildMedia | null;
}

export interface Narration {
  readonly media: BuildMedia;
  readonly durationSeconds: number;
  readonly words: readonly HeardWord[];
}

export interface BuildOptions {
  /** "story-" and a new id: every id of the story begins with it. */
  readonly prefix: string;
  readonly sequenceId: string;
  readonly startFrame: number;
  readonly keepFormat: boolean;
}

export interface ScenePayload {
  readonly sceneIndex: number;
  readonly narration: string;
  readonly visualPrompt: string;
  readonly searchQueries: string[];
  readonly mood: string | null;
  readonly footage: string[];
  readonly borrowedFrom: number | null;
  readonly candidates: StockClip[];
  readonly look: string | null;
  readonly captions: {
    readonly style: string | null;
    readonly color: string;
    readonly highlightColor: string;
    readonly position: string;
    readonly fontSize: string;
    readonly font: string;
  };
}

export interface BuiltStory {
  readonly format: { readonly aspect: Aspect; readonly width: number; readonly height: number };
  readonly timing: SceneTiming;
  readonly sfxStyle: string | null;
  /** Scene index → the index of the scene whose footage it shows. */
  readonly borrowed: ReadonlyMap<number, number>;
  readonly media: BuildMedia[];
  readonly tracks: Track[];
  readonly markers: Marker[];
  readonly commands: EditCommand[];
}

const BORROW_BIAS = [0.5, 0, 1, 0.25, 0.75];

interface Shown {
  readonly media: readonly BuildMedia[];
  readonly from: number | null;
  readonly bias: number;
}

/** What each scene shows: its own media, or the nearest scene's with media, reversed (the lower index on a tie). */
function showings(scenes: readonly StoryScene[], media: StoryMaterial['media']): Shown[] {
  const own = scenes.map((s) => media.get(s.sceneIndex) ?? []);
  const borrowers = new Map<number, number>();
  return scenes.map((_, i): Shown => {
    if (own[i].length > 0) return { media: own[i], from: null, bias: 0.5 };
    for (let d = 1; d < scenes.length; d++) {
      for (const j of [i - d, i + d]) {
        if (j < 0 || j >= scenes.length || own[j].length === 0) continue;
        const k = (borrowers.get(j) ?? 0) + 1;
        borrowers.set(j, k);
        return { media: [...own[j]].reverse(), from: j, bias: BORROW_BIAS[k % 5] };
      }
    }
    return { media: [], from: null, bias: 0.5 };
  });
}

/** How much a media item is enlarged past its fitted size to cover the frame. */
export function coverFactor(media: Pick<BuildMedia, 'width' | 'height'>, width: number, height: number): number {
  if (!(media.width && media.height && media.width > 0 && media.height > 0)) return 1;
  const a = width / media.width;
  const b = height / media.height;
  return Math.max(a, b) / Math.min(a, b);
}

const linear = { type: 'linear' } as const;

const sourceFrames = (media: BuildMedia): number | null =>
  media.kind === 'image' || media.durationSeconds === null || !(media.durationSeconds > 0) ? null : media.durationSeconds * STORY_FPS;

function gradeEffects(look: StoryLook | null, clipId: string): ClipEffect[] {
  const colour = look === null ? null : gradeParts(look.grade).colour;
  return colour === null ? [] : [{ id: `${clipId}-grade`, type: 'story-grade', enabled: true, params: { ...colour } }];
}

const fittedTo = (transition: ClipTransition | null, frames: number): ClipTransition | null =>
  transition === null ? null : transition.duration <= frames ? transition : { ...transition, duration: frames };

interface SceneShots {
  readonly id: string;
  readonly start: number;
  readonly frames: number;
  readonly wordStarts: readonly number[];
  readonly shown: Shown;
}

interface Frame {
  readonly width: number;
  readonly height: number;
}

function plainShots(scene: SceneShots, look: StoryLook | null): Clip[] {
  const media = scene.shown.media[0];
  const source = sourceFrames(media);
  const offset = source === null ? 0 : Math.max(0, source - scene.frames) * scene.shown.bias;
  return loopSplit(scene.frames, source, offset).map((piece, n) => {
    const id = `${scene.id}-shot-0-${n}`;
    return newMediaClip({
      id, start: scene.start + piece.at, duration: piece.length, mediaId: media.id, sourceIn: piece.sourceIn, effects: gradeEffects(look, id),
    });
  });
}

function paintedShots(scene: SceneShots, look: StoryLook, sceneIndex: number, frame: Frame): Clip[] {
  const pictures = scene.shown.media;
  const plan = pictureShots(scene.frames, pictures.length, shotLook(look), scene.wordStarts, sceneIndex);
  return plan.shots.map((shot, n) => {
    const id = `${scene.id}-shot-${n}`;
    const media = pictures[shot.picture] ?? pictures[0];
    const cover = coverFactor(media, frame.width, frame.height);
    const length = shot.end - shot.start;
    const moves = motionKeyframes(shot.move, length, plan.intensity, shot.tight, plan.pulse?.slice(shot.start, shot.end) ?? null, frame.width, frame.height);
    const scaled = (k: Keyframe): Keyframe => ({ ...k, value: k.value.map((v) => v * cover) });
    const placed = (k: Keyframe): Keyframe => ({ ...k, value: [k.value[0] / frame.width, k.value[1] / frame.height] });
    return newMediaClip({
      id, start: scene.start + shot.start, duration: length, mediaId: media.id,
      keyframes: { scale: moves.scale.map(scaled), position: moves.position.map(placed) },
      effects: gradeEffects(look, id), transitionIn: shot.transitionIn,
    });
  });
}

function stockShots(scene: SceneShots, look: StoryLook, frame: Frame): Clip[] {
  const sources = scene.shown.media;
  const sceneSeconds = scene.frames / STORY_FPS;
  // A picture never runs out, so it counts as long as the scene.
  const lengths = sources.map((m) => (sourceFrames(m) === null ? sceneSeconds : (m.durationSeconds as number)));
  const plan = clipShots(scene.frames, lengths, shotLook(look), scene.wordStarts, scene.shown.bias);
  const punch = punchTransform(frame.width, frame.height);
  const out: Clip[] = [];
  plan.shots.forEach((shot, t) => {
    const media = sources[plan.clips[shot.clip].index];
    const source = sourceFrames(media);
    const cover = coverFactor(media, frame.width, frame.height);
    const keyframes = shot.punch || cover !== 1
      ? {
          scale: [{ frame: 0, value: [(shot.punch ? punch.scale : 1) * cover, (shot.punch ? punch.scale : 1) * cover], easing: linear }],
          position: [{
            frame: 0,
            value: shot.punch ? [punch.position[0] / frame.width, punch.position[1] / frame.height] : [0, 0],
            easing: linear,
          }],
        }
      : {};
    const length = shot.end - shot.start;
    const pieces = shot.loops && source !== null
      ? loopSplit(length, source, shot.sourceStart * STORY_FPS)
      : [{ at: 0, length, sourceIn: source === null ? 0 : shot.sourceStart * STORY_FPS }];
    pieces.forEach((piece, u) => {
      const id = pieces.length > 1 || shot.loops ? `${scene.id}-shot-${t}-${u}` : `${scene.id}-shot-${t}`;
      out.push(newMediaClip({
        id, start: scene.start + shot.start + piece.at, duration: piece.length, mediaId: media.id, sourceIn: piece.sourceIn,
        keyframes, effects: gradeEffects(look, id), transitionIn: u === 0 ? fittedTo(shot.transitionIn, piece.length) : null,
      }));
    });
  });
  return out;
}

const shotLook = (look: StoryLook): ShotLook => look;

function payloadOf(scene: StoryScene, shown: Shown, look: StoryLook | null, captions: CaptionSettings): ScenePayload {
  return structuredClone({
    sceneIndex: scene.sceneIndex,
    narration: scene.narration,
    visualPrompt: scene.visualPrompt ?? '',
    searchQueries: [...(scene.searchQueries ?? [])],
    mood: scene.mood ?? null,
    footage: shown.media.map((m) => m.id),
    borrowedFrom: shown.from,
    candidates: [...(scene.candidates ?? [])],
    look: look?.key ?? null,
    captions: {
      style: captions.style,
      color: captions.color ?? '#FFFFFF',
      highlightColor: captions.highlightColor ?? '#FFD700',
      position: captions.position ?? 'bottom',
      fontSize: captions.fontSize ?? 'medium',
      font: captions.font ?? 'montserrat',
    },
  });
}

const wholeFrames = (seconds: number) => Math.floor(seconds * STORY_FPS + FRAME_EPSILON);

function audioClip(id: string, start: number, duration: number, mediaId: string, extra: Partial<Parameters<typeof newMediaClip>[0]> = {}): Clip {
  return newMediaClip({ id, start, duration, mediaId, stream: 'audio', ...extra });
}

function track(id: string, kind: TrackKind, name: string, clips: Clip[], hidden = false): Track {
  return { ...newTrack(id, kind, name), hidden, clips };
}

const shifted = (clip: Clip, by: number): Clip => (by === 0 ? clip : { ...clip, start: clip.start + by });

/** The whole story as tracks, markers and the commands that add them to the sequence. */
export function buildStory(story: Story, material: StoryMaterial, narration: Narration, options: BuildOptions): BuiltStory {
  if (story.scenes.length === 0) throw new Error(NO_SCENES);
  if (!(narration.durationSeconds > 0)) throw new Error(EMPTY_NARRATION);
  const { prefix } = options;
  const size = frameSize(story.aspectRatio, story.resolution);
  const format = { aspect: storyAspect(story.aspectRatio), ...size };
  const timing = sceneTiming(story.scenes, narration);
  const look: StoryLook | null = story.look === null ? null : { ...story.look, format: story.look.format ?? storyFormat(narration.durationSeconds) };
  const shown = showings(story.scenes, material.media);
  const words = wordFrames(narration.words);

  const video: Clip[] = [];
  const captions: Clip[] = [];
  const boards: Clip[] = [];
  const borrowed = new Map<number, number>();
  story.scenes.forEach((scene, i) => {
    const start = timing.startFrames[i];
    const frames = timing.frames[i];
    const seconds = timing.starts[i];
    const showing = shown[i];
    if (showing.from !== null) borrowed.set(scene.sceneIndex, story.scenes[showing.from].sceneIndex);
    const wordStarts = narration.words
      .filter((w) => w.start > seconds && w.start < seconds + timing.targets[i])
      .map((w) => w.start - seconds);
    const shots: SceneShots = { id: `${prefix}-scene-${scene.sceneIndex}`, start, frames, wordStarts, shown: showing };
    if (showing.media.length > 0) {
      if (look === null) video.push(...plainShots(shots, look));
      else if (look.visual === 'ai_art') video.push(...paintedShots(shots, look, scene.sceneIndex, size));
      else video.push(...stockShots(shots, look, size));
    }
    if (story.captions.enabled) {
      const caption = styledCaption({
        id: `${prefix}-caption-${scene.sceneIndex}`, start, frames, text: scene.narration, words: wordsWithin(words, start, frames),
        settings: story.captions, width: size.width, height: size.height,
      });
      if (caption !== null) captions.push(caption);
    }
    boards.push(newGeneratorClip({
      id: `${prefix}-board-${scene.sceneIndex}`, start, duration: frames,
      scene: { studio: 'story', payload: payloadOf(scene, showing, look, story.captions) },
    }));
  });

  // Never past the take's file, whose probed length may fall a hair short of the take's seconds.
  const voiceFile = narration.media.durationSeconds === null ? Infinity : wholeFrames(narration.media.durationSeconds);
  const voiceFrames = Math.max(1, Math.min(timing.totalFrames, wholeFrames(narration.durationSeconds), voiceFile));
  const voice = [audioClip(`${prefix}-voice-0`, 0, voiceFrames, narration.media.id)];
  const sfx = material.soundDesign === null ? null : [audioClip(
    `${prefix}-sfx-0`, 0,
    material.soundDesign.durationSeconds === null ? voiceFrames : Math.max(1, Math.min(voiceFrames, wholeFrames(material.soundDesign.durationSeconds))),
    material.soundDesign.id,
  )];
  const musicSource = material.music === null ? null : sourceFrames(material.music);
  const musicPieces = material.music === null || musicSource === null ? [] : loopSplit(timing.totalFrames, musicSource);
  const music = musicPieces.length === 0 ? null : musicPieces.map((piece, n) =>
    audioClip(`${prefix}-music-${n}`, piece.at, piece.length, material.music!.id, {
      sourceIn: piece.sourceIn, keyframes: { volume: [{ frame: 0, value: [MUSIC_VOLUME], easing: linear }] },
    }));

  const grade = look === null ? { vignette: 0, grain: 0 } : gradeParts(look.grade);
  const lookEffects: ClipEffect[] = [
    ...(grade.vignette > 0 ? [{ id: `${prefix}-look-vignette`, type: 'vignette', enabled: true, params: { amount: grade.vignette } }] : []),
    ...(grade.grain > 0 ? [{ id: `${prefix}-look-grain`, type: 'grain', enabled: true, params: { amount: grade.grain } }] : []),
  ];

  const tracks: Track[] = [];
  if (story.captions.enabled) tracks.push(track(`${prefix}-captions`, 'caption', 'Captions', captions));
  if (lookEffects.length > 0 && look !== null) {
    tracks.push(track(`${prefix}-look`, 'video', 'Story look', [
      newAdjustmentClip({ id: `${prefix}-look`, start: 0, duration: timing.totalFrames, name: look.name, effects: lookEffects }),
    ]));
  }
  tracks.push(track(`${prefix}-video`, 'video', 'Story', video));
  tracks.push(track(`${prefix}-scenes`, 'generator', 'Story scenes', boards, true));
  tracks.push(track(`${prefix}-voice`, 'audio', 'Voice', voice));
  if (sfx !== null) tracks.push(track(`${prefix}-sfx`, 'audio', 'Sound effects', sfx));
  if (music !== null) tracks.push(track(`${prefix}-music`, 'audio', 'Music', music));
  const placed = tracks.map((t) => ({ ...t, clips: t.clips.map((c) => shifted(c, options.startFrame)) }));

  const markers: Marker[] = story.scenes.map((scene, i) => ({
    id: `${prefix}-marker-${scene.sceneIndex}`, frame: options.startFrame + timing.startFrames[i], label: `Scene ${i + 1}`, colour: 'accent',
  }));

  const media = distinctMedia([...shown.flatMap((s) => s.media), narration.media, ...(material.soundDesign ? [material.soundDesign] : []), ...(material.music ? [material.music] : [])]);
  const { sequenceId } = options;
  const commands: EditCommand[] = [
    ...(options.keepFormat ? [] : [{ type: 'setSequenceFormat', sequenceId, aspect: format.aspect, width: format.width, height: format.height } as const]),
    ...media.map((m): EditCommand => ({ type: 'addMedia', media: mediaRef(m) })),
    ...placed.map((t, index): EditCommand => ({ type: 'addTrack', sequenceId, track: { ...t, clips: [] }, index })),
    ...placed.flatMap((t) => t.clips.map((clip): EditCommand => ({ type: 'insertClip', sequenceId, trackId: t.id, clip }))),
    ...markers.map((marker): EditCommand => ({ type: 'addMarker', sequenceId, clipId: null, marker })),
  ];
  return { format, timing, sfxStyle: look?.sfx ?? null, borrowed, media, tracks: placed, markers, commands };
}

function distinctMedia(all: readonly BuildMedia[]): BuildMedia[] {
  const seen = new Set<string>();
  return all.filter((m) => !seen.has(m.id) && (seen.add(m.id), true));
}

const mediaRef = (m: BuildMedia): MediaRef => ({ id: m.id, path: m.path, kind: m.kind as MediaKind, durationSeconds: m.durationSeconds });
