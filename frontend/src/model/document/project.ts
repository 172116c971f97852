// The project document, format 7: its records, the factories that make new ones with their
// defaults, and the small queries on clips that the rest of the page shares.

import { cacheKeyOf } from './contentKey';

export const SCHEMA_VERSION = 7;

export interface Fps {
  readonly numerator: number;
  readonly denominator: number;
}

export type MediaKind = 'video' | 'audio' | 'image';
export type ColourSpace = 'rec709' | 'rec2020' | 'srgb';
export type Aspect = '16:9' | '9:16' | '1:1' | '4:5' | 'custom';
export type TrackKind = 'video' | 'audio' | 'text' | 'caption' | 'generator';
export type ClipKind = 'media' | 'text' | 'caption' | 'shape' | 'generator' | 'compound' | 'adjustment';
export type Stream = 'video' | 'audio';

export const MEDIA_KINDS: readonly MediaKind[] = ['video', 'audio', 'image'];
export const COLOUR_SPACES: readonly ColourSpace[] = ['rec709', 'rec2020', 'srgb'];
export const ASPECTS: readonly Aspect[] = ['16:9', '9:16', '1:1', '4:5', 'custom'];
export const TRACK_KINDS: readonly TrackKind[] = ['video', 'audio', 'text', 'caption', 'generator'];
export const CLIP_KINDS: readonly ClipKind[] = [
  'media', 'text', 'caption', 'shape', 'generator', 'compound', 'adjustment',
];
export const STREAMS: readonly Stream[] = ['video', 'audio'];
export const LABELS = ['red', 'orange', 'yellow', 'green', 'teal', 'blue', 'purple', 'pink', 'grey'] as const;
export type ClipLabel = (typeof LABELS)[number];
export const BLEND_MODES = [
  'normal', 'multiply', 'screen', 'overlay', 'darken', 'lighten', 'colour-dodge', 'colour-burn',
  'hard-light', 'soft-light', 'difference', 'exclusion', 'add', 'hue', 'saturation', 'colour', 'luminosity',
] as const;
export type BlendMode = (typeof BLEND_MODES)[number];
export const MASK_TYPES = ['rectangle', 'ellipse', 'linear', 'mirror', 'circle', 'heart', 'star', 'text'] as const;
export type MaskType = (typeof MASK_TYPES)[number];
export const SHAPES = ['rectangle', 'ellipse', 'line'] as const;
export type Shape = (typeof SHAPES)[number];
export const STUDIOS = ['story', 'whiteboard', 'stickman', 'image'] as const;
export type Studio = (typeof STUDIOS)[number];
export const CAPTION_SIZES = ['xs', 'sm', 'md', 'lg', 'xl', 'xxl'] as const;
export type CaptionSize = (typeof CAPTION_SIZES)[number];
export const CAPTION_PLACEMENTS = ['bottom', 'center', 'top'] as const;
export type CaptionPlacement = (typeof CAPTION_PLACEMENTS)[number];
export const TEXT_ALIGNS = ['left', 'center', 'right'] as const;
export type TextAlign = (typeof TEXT_ALIGNS)[number];
export const TEXT_CASES = ['none', 'upper', 'lower', 'title'] as const;
export type TextCase = (typeof TEXT_CASES)[number];

export interface MediaRef {
  readonly id: string;
  readonly path: string;
  readonly kind: MediaKind;
  readonly durationSeconds: number | null;
}

export type SequenceBackground =
  | { readonly kind: 'colour'; readonly colour: string }
  | { readonly kind: 'blur'; readonly amount: number }
  | { readonly kind: 'image'; readonly mediaId: string };

export interface Marker {
  readonly id: string;
  readonly frame: number;
  readonly label: string;
  readonly colour: string;
}

export type Easing =
  | { readonly type: 'linear' }
  | { readonly type: 'hold' }
  | { readonly type: 'bezier'; readonly handles: readonly [number, number, number, number] };

export interface Keyframe {
  readonly frame: number;
  readonly value: readonly number[];
  readonly easing: Easing;
}

/** The animatable properties, in the fixed order in which a clip's lanes are taken. */
export const PROPERTIES = ['position', 'scale', 'rotation', 'opacity', 'volume', 'crop'] as const;
export type Property = (typeof PROPERTIES)[number];

export interface PropertyRule {
  readonly count: number;
  readonly min: number;
  readonly max: number;
  readonly initial: readonly number[];
}

export const PROPERTY_RULES: Readonly<Record<Property, PropertyRule>> = {
  position: { count: 2, min: -1000000, max: 1000000, initial: [0, 0] },
  scale: { count: 2, min: -1000000, max: 1000000, initial: [1, 1] },
  rotation: { count: 1, min: -1000000, max: 1000000, initial: [0] },
  opacity: { count: 1, min: 0, max: 1, initial: [1] },
  volume: { count: 1, min: 0, max: 16, initial: [1] },
  crop: { count: 4, min: 0, max: 1, initial: [0, 0, 0, 0] },
};

export type Keyframes = Readonly<Partial<Record<Property, readonly Keyframe[]>>>;
export type PropertyValues = Readonly<Partial<Record<Property, readonly number[]>>>;

export type ParamValue = number | string | boolean;
export type Params = Readonly<Record<string, ParamValue>>;

export interface ClipEffect {
  readonly id: string;
  readonly type: string;
  readonly enabled: boolean;
  readonly params: Params;
}

export interface ClipMask {
  readonly type: MaskType;
  readonly params: Readonly<Record<string, number | string>>;
  readonly feather: number;
  readonly inverted: boolean;
}

/** A transition or an animation on a clip: a catalogue key, a length in frames and parameters. */
export interface ClipTransition {
  readonly type: string;
  readonly duration: number;
  readonly params: Params;
}
export type ClipAnimation = ClipTransition;

export interface ClipAnimations {
  readonly in: ClipAnimation | null;
  readonly out: ClipAnimation | null;
  readonly loop: ClipAnimation | null;
}

export interface SpeedPoint {
  readonly frame: number;
  readonly speed: number;
  readonly slope: number;
}
export type SpeedCurve = readonly SpeedPoint[];

export interface PaintStop {
  readonly at: number;
  readonly colour: string;
}

export type Paint =
  | { readonly kind: 'solid'; readonly colour: string }
  | { readonly kind: 'linear'; readonly angle: number; readonly stops: readonly PaintStop[] }
  | { readonly kind: 'radial'; readonly stops: readonly PaintStop[] };

export interface TextStroke {
  readonly colour: string;
  readonly width: number;
}

export interface TextShadow {
  readonly colour: string;
  readonly x: number;
  readonly y: number;
  readonly blur: number;
}

export interface TextGlow {
  readonly colour: string;
  readonly radius: number;
  readonly strength: number;
}

export interface TextBackground {
  readonly colour: string;
  readonly shape: 'box' | 'lines';
  readonly padX: number;
  readonly padY: number;
  readonly radius: number;
}

export interface TextStyle {
  readonly preset: string;
  readonly font: string;
  readonly weight: number;
  readonly italic: boolean;
  readonly underline: boolean;
  readonly size: number;
  readonly align: TextAlign;
  readonly case: TextCase;
  readonly letterSpacing: number;
  readonly lineHeight: number | null;
  readonly fill: Paint;
  readonly strokes: readonly TextStroke[];
  readonly shadows: readonly TextShadow[];
  readonly glow: TextGlow | null;
  readonly background: TextBackground | null;
}

export interface CaptionStyle {
  readonly font: string | null;
  readonly colour: string | null;
  readonly highlight: string | null;
  readonly outlineColour: string | null;
  readonly outlineWidth: number | null;
  readonly shadowColour: string | null;
  readonly background: string | null;
  readonly case: TextCase | null;
  readonly wordsPerCard: number | null;
  readonly lines: number | null;
  readonly effect: string | null;
  readonly animation: string | null;
}

export interface CaptionWord {
  readonly text: string;
  readonly start: number;
  readonly end: number;
}

export interface GeneratorScene {
  readonly studio: Studio;
  readonly payload: unknown;
}

/** The 19 keys every clip has. */
export interface ClipCommon {
  readonly id: string;
  readonly kind: ClipKind;
  readonly start: number;
  readonly duration: number;
  readonly linkGroup: string | null;
  readonly keyframes: Keyframes;
  readonly values: PropertyValues;
  readonly effects: readonly ClipEffect[];
  readonly mask: ClipMask | null;
  readonly transitionIn: ClipTransition | null;
  readonly transitionOut: ClipTransition | null;
  readonly markers: readonly Marker[];
  readonly enabled: boolean;
  readonly name: string | null;
  readonly label: ClipLabel | null;
  readonly flipX: boolean;
  readonly flipY: boolean;
  readonly blend: BlendMode;
  readonly animations: ClipAnimations;
}

export interface MediaClip extends ClipCommon {
  readonly kind: 'media';
  readonly mediaId: string;
  readonly stream: Stream;
  readonly sourceIn: number;
  readonly speed: number;
  readonly curve: SpeedCurve | null;
  readonly keepPitch: boolean;
  readonly reversed: boolean;
  readonly freeze: boolean;
}

export interface TextClip extends ClipCommon {
  readonly kind: 'text';
  readonly text: string;
  readonly style: TextStyle;
}

export interface CaptionClip extends ClipCommon {
  readonly kind: 'caption';
  readonly text: string;
  readonly preset: string;
  readonly words: readonly CaptionWord[];
  readonly size: CaptionSize;
  readonly placement: CaptionPlacement;
  readonly style: CaptionStyle;
}

export interface ShapeClip extends ClipCommon {
  readonly kind: 'shape';
  readonly shape: Shape;
  readonly fill: string;
}

export interface GeneratorClip extends ClipCommon {
  readonly kind: 'generator';
  readonly scene: GeneratorScene;
  readonly cacheKey: string;
}

export interface CompoundClip extends ClipCommon {
  readonly kind: 'compound';
  readonly sequenceId: string;
  readonly sourceIn: number;
}

export interface AdjustmentClip extends ClipCommon {
  readonly kind: 'adjustment';
}

export type Clip = MediaClip | TextClip | CaptionClip | ShapeClip | GeneratorClip | CompoundClip | AdjustmentClip;

export interface Track {
  readonly id: string;
  readonly kind: TrackKind;
  readonly name: string;
  readonly locked: boolean;
  readonly hidden: boolean;
  readonly muted: boolean;
  readonly clips: readonly Clip[];
}

export interface Sequence {
  readonly id: string;
  readonly name: string;
  readonly fps: Fps;
  readonly width: number;
  readonly height: number;
  readonly colourSpace: ColourSpace;
  readonly aspect: Aspect;
  readonly tracks: readonly Track[];
  readonly markers: readonly Marker[];
  readonly background: SequenceBackground;
  readonly compound: boolean;
}

export interface ProjectDocument {
  readonly schemaVersion: 7;
  readonly id: string;
  readonly name: string;
  readonly media: readonly MediaRef[];
  readonly sequences: readonly Sequence[];
}

/** The keys of each record, in the order in which the validator reports missing ones. */
export const CLIP_COMMON_KEYS: readonly (keyof ClipCommon)[] = [
  'id', 'kind', 'start', 'duration', 'linkGroup', 'keyframes', 'values', 'effects', 'mask',
  'transitionIn', 'transitionOut', 'markers', 'enabled', 'name', 'label', 'flipX', 'flipY', 'blend',
  'animations',
];

export const CLIP_KIND_KEYS: Readonly<Record<ClipKind, readonly string[]>> = {
  media: ['mediaId', 'stream', 'sourceIn', 'speed', 'curve', 'keepPitch', 'reversed', 'freeze'],
  text: ['text', 'style'],
  caption: ['text', 'preset', 'words', 'size', 'placement', 'style'],
  shape: ['shape', 'fill'],
  generator: ['scene', 'cacheKey'],
  compound: ['sequenceId', 'sourceIn'],
  adjustment: [],
};

export const DEFAULT_TEXT_STYLE: TextStyle = {
  preset: 'plain',
  font: 'Inter',
  weight: 700,
  italic: false,
  underline: false,
  size: 64,
  align: 'center',
  case: 'none',
  letterSpacing: 0,
  lineHeight: null,
  fill: { kind: 'solid', colour: '#ffffff' },
  strokes: [{ colour: '#000000', width: 0.03 }],
  shadows: [],
  glow: null,
  background: null,
};

export const EMPTY_CAPTION_STYLE: CaptionStyle = {
  font: null,
  colour: null,
  highlight: null,
  outlineColour: null,
  outlineWidth: null,
  shadowColour: null,
  background: null,
  case: null,
  wordsPerCard: null,
  lines: null,
  effect: null,
  animation: null,
};

type Mutable<T> = { -readonly [K in keyof T]: T[K] };
type Overrides<T> = Partial<Omit<Mutable<T>, 'kind'>>;
type ClipFields<T extends ClipCommon, Given extends keyof T> = Pick<T, Given | 'id' | 'start' | 'duration'> &
  Overrides<T>;

export function newTrack(id: string, kind: TrackKind, name = ''): Track {
  return { id, kind, name, locked: false, hidden: false, muted: false, clips: [] };
}

export function newSequence(id: string, overrides: Overrides<Sequence> = {}): Sequence {
  return {
    name: 'Sequence 1',
    fps: { numerator: 30, denominator: 1 },
    width: 1920,
    height: 1080,
    colourSpace: 'rec709',
    aspect: '16:9',
    tracks: [newTrack(`${id}-video-1`, 'video', 'Video 1'), newTrack(`${id}-audio-1`, 'audio', 'Audio 1')],
    markers: [],
    background: { kind: 'colour', colour: '#000000' },
    compound: false,
    ...overrides,
    id,
  };
}

export function newProject(id: string, overrides: Partial<Omit<Mutable<ProjectDocument>, 'schemaVersion'>> = {}): ProjectDocument {
  return {
    name: 'Untitled',
    media: [],
    sequences: [newSequence(`${id}-sequence-1`)],
    ...overrides,
    id,
    schemaVersion: SCHEMA_VERSION,
  };
}

function commonDefaults(): Omit<ClipCommon, 'id' | 'kind' | 'start' | 'duration'> {
  return {
    linkGroup: null,
    keyframes: {},
    values: {},
    effects: [],
    mask: null,
    transitionIn: null,
    transitionOut: null,
    markers: [],
    enabled: true,
    name: null,
    label: null,
    flipX: false,
    flipY: false,
    blend: 'normal',
    animations: { in: null, out: null, loop: null },
  };
}

export function newMediaClip(fields: ClipFields<MediaClip, 'mediaId'>): MediaClip {
  return {
    ...commonDefaults(),
    stream: 'video',
    sourceIn: 0,
    speed: 1,
    curve: null,
    keepPitch: true,
    reversed: false,
    freeze: false,
    ...fields,
    kind: 'media',
  };
}

export function newTextClip(fields: ClipFields<TextClip, never>): TextClip {
  return { ...commonDefaults(), text: '', style: DEFAULT_TEXT_STYLE, ...fields, kind: 'text' };
}

export function newCaptionClip(fields: ClipFields<CaptionClip, never>): CaptionClip {
  return {
    ...commonDefaults(),
    text: '',
    preset: 'highlight',
    words: [],
    size: 'md',
    placement: 'bottom',
    style: EMPTY_CAPTION_STYLE,
    ...fields,
    kind: 'caption',
  };
}

export function newShapeClip(fields: ClipFields<ShapeClip, never>): ShapeClip {
  return { ...commonDefaults(), shape: 'rectangle', fill: 'accent', ...fields, kind: 'shape' };
}

/** The cache key is always the content key of the scene, whatever the caller gave. */
export function newGeneratorClip(fields: ClipFields<GeneratorClip, 'scene'>): GeneratorClip {
  return { ...commonDefaults(), ...fields, kind: 'generator', cacheKey: cacheKeyOf(fields.scene) };
}

export function newCompoundClip(fields: ClipFields<CompoundClip, 'sequenceId'>): CompoundClip {
  return { ...commonDefaults(), sourceIn: 0, ...fields, kind: 'compound' };
}

export function newAdjustmentClip(fields: ClipFields<AdjustmentClip, never>): AdjustmentClip {
  return { ...commonDefaults(), ...fields, kind: 'adjustment' };
}

/** The first frame after the clip. */
export function clipEnd(clip: Pick<ClipCommon, 'start' | 'duration'>): number {
  return clip.start + clip.duration;
}

/** Source frames a media clip plays: none for a freeze frame. */
export function sourceSpan(clip: Pick<MediaClip, 'freeze' | 'duration' | 'speed'>): number {
  return clip.freeze ? 0 : clip.duration * clip.speed;
}

export function sourceOut(clip: Pick<MediaClip, 'freeze' | 'duration' | 'speed' | 'sourceIn'>): number {
  return clip.sourceIn + sourceSpan(clip);
}

/** The media's length in frames at the given rate; images have no length. */
export function mediaFrames(media: Pick<MediaRef, 'durationSeconds'>, fps: Fps): number {
  if (media.durationSeconds === null) return Infinity;
  return (media.durationSeconds * fps.numerator) / fps.denominator;
}

/** Whether a track of this kind holds the clip. */
export function trackAccepts(
  kind: TrackKind,
  clip: { readonly kind: ClipKind; readonly stream?: Stream },
): boolean {
  switch (kind) {
    case 'video':
      return (clip.kind === 'media' && clip.stream === 'video') || clip.kind === 'shape' ||
        clip.kind === 'compound' || clip.kind === 'adjustment';
    case 'audio':
      return clip.kind === 'media' && clip.stream === 'audio';
    case 'text':
      return clip.kind === 'text' || clip.kind === 'shape';
    case 'caption':
      return clip.kind === 'caption';
    case 'generator':
      return clip.kind === 'generator';
  }
}
