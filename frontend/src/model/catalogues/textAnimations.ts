// The text animation catalogue: moves of a text clip's words, lines or letters, one after another.

import { backOut, bounceOut, clamp, easeInOut, easeOut, elasticOut, hash01, ramp } from './curves';

export interface TextLook {
  readonly x: number;
  readonly y: number;
  readonly scaleX: number;
  readonly scaleY: number;
  readonly rotation: number;
  readonly skew: number;
  readonly opacity: number;
  readonly blur: number;
  readonly glow: number;
  readonly masked: boolean;
  readonly clipLeft: number;
  readonly clipRight: number;
  readonly clipTop: number;
  readonly clipBottom: number;
  readonly scramble: number;
  readonly sweep: number;
  readonly underline: number;
  readonly highlight: number;
}

export const NEUTRAL_TEXT_LOOK: TextLook = {
  x: 0, y: 0, scaleX: 1, scaleY: 1, rotation: 0, skew: 0, opacity: 1, blur: 0, glow: 0, masked: false,
  clipLeft: 0, clipRight: 1, clipTop: 0, clipBottom: 1, scramble: 0, sweep: -1, underline: -1, highlight: 0,
};

export type Phase = 'in' | 'out' | 'loop';
export const PHASES: readonly Phase[] = ['in', 'out', 'loop'];
export type TextUnit = 'whole' | 'line' | 'word' | 'letter';
export type TextCategory = 'Fade' | 'Slide' | 'Scale' | 'Turn' | 'Type' | 'Blur and light' | 'Motion' | 'Reveal';

export interface UnitPlace {
  readonly index: number;
  readonly count: number;
}

export interface TextAnimation {
  readonly key: string;
  readonly name: string;
  readonly category: TextCategory;
  readonly unit: TextUnit;
  readonly look: (progress: number, place: UnitPlace) => Partial<TextLook>;
  readonly phases: readonly Phase[];
  readonly stagger: number;
  readonly seconds: number;
  readonly onward: boolean;
  readonly caret: boolean;
}

type Look = TextAnimation['look'];
interface Extra {
  readonly phases?: readonly Phase[];
  readonly stagger?: number;
  readonly seconds?: number;
  readonly onward?: boolean;
  readonly caret?: boolean;
}

function entry(key: string, name: string, category: TextCategory, unit: TextUnit, look: Look, extra: Extra = {}): TextAnimation {
  return {
    key,
    name,
    category,
    unit,
    look,
    phases: extra.phases ?? ['in', 'out'],
    stagger: extra.stagger ?? (unit === 'whole' ? 0 : unit === 'letter' ? 0.6 : 0.5),
    seconds: extra.seconds ?? (unit === 'whole' ? 0.5 : 0.8),
    onward: extra.onward ?? false,
    caret: extra.caret ?? false,
  };
}

const LOOP = ['loop'] as const;
const IN_ONLY = ['in'] as const;
const scale = (v: number) => ({ scaleX: v, scaleY: v });
const turn = (p: number, index: number, count: number) => 2 * Math.PI * (p - index / Math.max(count, 1));
const UNIT_WORDS: Record<Exclude<TextUnit, 'whole'>, string> = { line: 'by line', word: 'by word', letter: 'by letter' };
const UNIT_KEYS: Record<Exclude<TextUnit, 'whole'>, string> = { line: 'lines', word: 'words', letter: 'letters' };

/** The same look made for several units: "fade", "fade-words" "Fade by word", and so on. */
function byUnit(key: string, name: string, category: TextCategory, units: readonly TextUnit[], look: Look, extra?: Extra): TextAnimation[] {
  return units.map((unit) =>
    unit === 'whole'
      ? entry(key, name, category, unit, look, extra)
      : entry(`${key}-${UNIT_KEYS[unit]}`, `${name} ${UNIT_WORDS[unit]}`, category, unit, look, extra));
}

const typed: Look = (p) => ({ opacity: p > 0 ? 1 : 0 });
const flipLook = (axis: 'scaleX' | 'scaleY'): Look => (p) => ({
  [axis]: Math.max(0.001, Math.sin((easeOut(p) * Math.PI) / 2)),
  opacity: ramp(p, 3),
});
const rise = (sign: number): Look => (p) => ({ y: sign * 0.9 * (1 - easeOut(p)), opacity: ramp(p, 2) });
const fadeShift = (sign: number): Look => (p) => ({ opacity: easeInOut(p), y: sign * 0.6 * (1 - easeOut(p)) });
const heartbeatPeak = (p: number, c: number) => Math.max(0, 1 - Math.abs(p - c) * 12);

export const TEXT_ANIMATIONS: readonly TextAnimation[] = [
  ...byUnit('fade', 'Fade', 'Fade', ['whole', 'line', 'word', 'letter'], (p) => ({ opacity: easeInOut(p) })),
  ...byUnit('fade-up', 'Fade up', 'Fade', ['whole', 'word', 'letter'], fadeShift(1)),
  ...byUnit('fade-down', 'Fade down', 'Fade', ['whole', 'word', 'letter'], fadeShift(-1)),
  entry('soft-fade', 'Soft fade', 'Fade', 'whole', (p) => ({ opacity: easeInOut(p), blur: 0.25 * (1 - easeOut(p)) })),
  entry('slide-left', 'Slide left', 'Slide', 'whole', (p) => ({ x: 3 * (1 - easeOut(p)), opacity: ramp(p) }), { onward: true }),
  entry('slide-right', 'Slide right', 'Slide', 'whole', (p) => ({ x: -3 * (1 - easeOut(p)), opacity: ramp(p) }), { onward: true }),
  entry('slide-up', 'Slide up', 'Slide', 'whole', (p) => ({ y: 2 * (1 - easeOut(p)), opacity: ramp(p) }), { onward: true }),
  entry('slide-down', 'Slide down', 'Slide', 'whole', (p) => ({ y: -2 * (1 - easeOut(p)), opacity: ramp(p) }), { onward: true }),
  ...byUnit('rise', 'Rise', 'Slide', ['line', 'word', 'letter'], rise(1)),
  ...byUnit('drop', 'Drop', 'Slide', ['line', 'word', 'letter'], rise(-1)),
  entry('slide-lines', 'Slide in by line', 'Slide', 'line', (p) => ({ x: 2 * (1 - easeOut(p)), opacity: ramp(p, 2) }), { onward: true }),
  entry('swoop', 'Swoop', 'Slide', 'whole', (p) => {
    const rest = 1 - easeOut(p);
    return { x: 2.5 * rest, y: rest, rotation: 12 * rest, opacity: ramp(p) };
  }, { onward: true }),
  entry('pop', 'Pop', 'Scale', 'whole', (p) => ({ ...scale(backOut(p)), opacity: ramp(p, 4) })),
  entry('zoom-in', 'Zoom in', 'Scale', 'whole', (p) => ({ ...scale(1.7 - 0.7 * easeOut(p)), opacity: easeInOut(p) })),
  entry('zoom-out', 'Zoom out', 'Scale', 'whole', (p) => ({ ...scale(0.4 + 0.6 * easeOut(p)), opacity: easeInOut(p) })),
  entry('bounce', 'Bounce', 'Scale', 'whole', (p) => ({ ...scale(bounceOut(p)), opacity: ramp(p, 5) })),
  entry('elastic', 'Elastic', 'Scale', 'whole', (p) => ({ ...scale(elasticOut(p)), opacity: ramp(p, 5) }), { seconds: 0.8 }),
  entry('stretch', 'Stretch', 'Scale', 'whole', (p) => ({
    scaleX: 2.2 - 1.2 * easeOut(p), scaleY: 0.6 + 0.4 * easeOut(p), opacity: easeInOut(p),
  })),
  entry('squash', 'Squash', 'Scale', 'whole', (p) => ({
    scaleX: 0.6 + 0.4 * elasticOut(p), scaleY: 1.8 - 0.8 * elasticOut(p), opacity: ramp(p, 4),
  })),
  ...byUnit('pop', 'Pop', 'Scale', ['word', 'letter'], (p) => ({ ...scale(backOut(p)), opacity: ramp(p, 4) })),
  ...byUnit('grow', 'Grow', 'Scale', ['word', 'letter'], (p) => ({ ...scale(easeOut(p)), opacity: ramp(p, 3) })),
  entry('bounce-letters', 'Bounce by letter', 'Scale', 'letter', (p) => ({ y: -1.2 * (1 - bounceOut(p)), opacity: ramp(p, 4) })),
  entry('rotate-in', 'Rotate', 'Turn', 'whole', (p) => ({ rotation: -90 * (1 - easeOut(p)), opacity: easeInOut(p) })),
  entry('spin', 'Spin', 'Turn', 'whole', (p) => ({
    rotation: 360 * (1 - easeOut(p)), ...scale(easeOut(p)), opacity: ramp(p, 3),
  }), { seconds: 0.7 }),
  entry('tumble', 'Tumble', 'Turn', 'whole', (p) => ({
    rotation: -180 * (1 - easeOut(p)), y: -1.5 * (1 - easeOut(p)), opacity: ramp(p, 2),
  })),
  entry('swing', 'Swing', 'Turn', 'whole', (p) => ({ rotation: 40 * (1 - elasticOut(p)), opacity: ramp(p, 4) }), { seconds: 0.8 }),
  ...byUnit('flip-x', 'Flip across', 'Turn', ['whole', 'letter'], flipLook('scaleX')),
  ...byUnit('flip-y', 'Flip over', 'Turn', ['whole', 'letter'], flipLook('scaleY')),
  entry('roll-letters', 'Roll by letter', 'Turn', 'letter', (p) => ({
    rotation: 180 * (1 - easeOut(p)), y: 0.6 * (1 - easeOut(p)), opacity: ramp(p, 2),
  })),
  entry('typewriter', 'Typewriter', 'Type', 'letter', typed, { stagger: 1, seconds: 1.5 }),
  entry('typewriter-caret', 'Typewriter with a cursor', 'Type', 'letter', typed, { stagger: 1, seconds: 1.5, caret: true }),
  entry('type-words', 'Type by word', 'Type', 'word', typed, { stagger: 1, seconds: 1.2 }),
  entry('type-lines', 'Type by line', 'Type', 'line', typed, { stagger: 1, seconds: 1 }),
  entry('decode', 'Decode', 'Type', 'letter', (p) => ({ scramble: 1 - clamp(1.4 * p), opacity: ramp(p, 6) }), { stagger: 0.7, seconds: 1.2 }),
  entry('blur-in', 'Blur', 'Blur and light', 'whole', (p) => ({ blur: 0.45 * (1 - easeOut(p)), opacity: easeInOut(p) })),
  entry('focus', 'Focus', 'Blur and light', 'whole', (p) => ({
    ...scale(1.25 - 0.25 * easeOut(p)), blur: 0.35 * (1 - easeOut(p)), opacity: easeInOut(p),
  })),
  ...byUnit('blur', 'Blur', 'Blur and light', ['word', 'letter'], (p) => ({ blur: 0.4 * (1 - easeOut(p)), opacity: easeInOut(p) })),
  entry('glow-in', 'Glow', 'Blur and light', 'whole', (p) => ({ glow: 1 - easeOut(p), opacity: easeInOut(p) })),
  entry('flicker-in', 'Flicker', 'Blur and light', 'whole', (p) => {
    const lit = p >= 0.85 || hash01(Math.floor(12 * p), 7) < 0.25 + 0.75 * p;
    return lit ? { opacity: 1, glow: 0.4 * (1 - p) } : { opacity: 0.15, glow: 0 };
  }, { seconds: 0.8 }),
  entry('wave', 'Wave', 'Motion', 'letter', (p, { index, count }) => ({ y: -0.18 * Math.sin(turn(p, index, count)) }),
    { phases: LOOP, stagger: 0, seconds: 1.2 }),
  entry('wave-words', 'Wave by word', 'Motion', 'word', (p, { index, count }) => ({ y: -0.2 * Math.sin(turn(p, index, count)) }),
    { phases: LOOP, stagger: 0, seconds: 1.5 }),
  entry('jelly', 'Jelly', 'Motion', 'whole', (p) => ({
    scaleX: 1 + 0.07 * Math.sin(2 * Math.PI * p), scaleY: 1 - 0.07 * Math.sin(2 * Math.PI * p),
  }), { phases: LOOP, seconds: 0.8 }),
  entry('shake', 'Shake', 'Motion', 'whole', (p) => {
    const k = Math.floor(10 * p);
    return { x: 0.08 * (2 * hash01(k, 1) - 1), y: 0.06 * (2 * hash01(k, 2) - 1) };
  }, { phases: LOOP, seconds: 0.5 }),
  entry('glitch', 'Glitch', 'Motion', 'whole', (p) => {
    const k = Math.floor(15 * p);
    if (hash01(k, 11) >= 0.35) return {};
    return { x: 0.25 * (2 * hash01(k, 12) - 1), skew: 12 * (2 * hash01(k, 13) - 1), opacity: 0.85 };
  }, { phases: LOOP, seconds: 1 }),
  entry('ripple', 'Ripple', 'Motion', 'letter', (p, { index, count }) => scale(1 + 0.18 * Math.max(0, Math.sin(turn(p, index, count)))),
    { phases: LOOP, stagger: 0, seconds: 1.2 }),
  entry('float', 'Float', 'Motion', 'whole', (p) => ({ y: -0.12 * Math.sin(2 * Math.PI * p) }), { phases: LOOP, seconds: 2 }),
  entry('heartbeat', 'Heartbeat', 'Motion', 'whole', (p) => scale(1 + 0.12 * Math.max(heartbeatPeak(p, 0.1), heartbeatPeak(p, 0.3))),
    { phases: LOOP, seconds: 1 }),
  entry('pulse', 'Pulse', 'Motion', 'whole', (p) => ({ opacity: 0.65 + 0.35 * Math.cos(2 * Math.PI * p) }), { phases: LOOP, seconds: 1.2 }),
  entry('hop', 'Hop', 'Motion', 'whole', (p) => ({ y: -0.35 * Math.abs(Math.sin(Math.PI * p)) }), { phases: LOOP, seconds: 0.6 }),
  entry('tilt', 'Tilt', 'Motion', 'whole', (p) => ({ rotation: 5 * Math.sin(2 * Math.PI * p) }), { phases: LOOP, seconds: 1.6 }),
  entry('dance', 'Dance', 'Motion', 'letter', (p, { index, count }) => ({
    rotation: 10 * Math.sin(2 * Math.PI * (p + index / Math.max(count, 1))),
  }), { phases: LOOP, stagger: 0, seconds: 1.2 }),
  entry('breathe', 'Breathe', 'Motion', 'whole', (p) => scale(1 + 0.04 * Math.sin(2 * Math.PI * p)), { phases: LOOP, seconds: 2.5 }),
  entry('orbit', 'Orbit', 'Motion', 'letter', (p, { index, count }) => {
    const r = 2 * Math.PI * (p + index / Math.max(count, 1));
    return { x: 0.08 * Math.cos(r), y: 0.08 * Math.sin(r) };
  }, { phases: LOOP, stagger: 0, seconds: 1.5 }),
  entry('glow-pulse', 'Glow pulse', 'Blur and light', 'whole', (p) => ({ glow: 0.5 - 0.5 * Math.cos(2 * Math.PI * p) }),
    { phases: LOOP, seconds: 1.5 }),
  entry('neon-flicker', 'Neon flicker', 'Blur and light', 'whole', (p) =>
    hash01(Math.floor(20 * p), 21) < 0.12 ? { opacity: 0.35, glow: 0 } : { glow: 0.35 }, { phases: LOOP, seconds: 2 }),
  entry('shine', 'Shine', 'Blur and light', 'whole', (p) => ({ sweep: -0.3 + 1.6 * easeInOut(p) }), { phases: LOOP, seconds: 1.8 }),
  entry('spiral-in', 'Spiral', 'Motion', 'letter', (p, { index }) => {
    const n = easeOut(p);
    const angle = index * 0.9 + (1 - n) * 4 * Math.PI;
    const radius = 3 * (1 - n);
    return { x: radius * Math.cos(angle), y: radius * Math.sin(angle), opacity: ramp(p, 2) };
  }, { stagger: 0.4, seconds: 1 }),
  entry('fly-in', 'Fly in from anywhere', 'Motion', 'letter', (p, { index }) => {
    const rest = 1 - easeOut(p);
    return {
      x: 5 * (2 * hash01(index, 31) - 1) * rest,
      y: 3 * (2 * hash01(index, 32) - 1) * rest,
      rotation: 90 * (2 * hash01(index, 33) - 1) * rest,
      opacity: ramp(p, 2),
    };
  }, { stagger: 0.3, seconds: 1 }),
  entry('split-letters', 'Split', 'Motion', 'letter', (p, { index, count }) => ({
    x: (index - (count - 1) / 2) * 0.5 * (1 - easeOut(p)), opacity: easeInOut(p),
  }), { stagger: 0, seconds: 0.7 }),
  entry('cascade', 'Cascade', 'Motion', 'letter', (p) => ({ y: -1.4 * (1 - backOut(p)), opacity: ramp(p, 3) }), { stagger: 0.7, seconds: 1 }),
  entry('wipe-right', 'Wipe in', 'Reveal', 'whole', (p) => ({ clipRight: easeInOut(p) })),
  entry('wipe-left', 'Wipe in from the right', 'Reveal', 'whole', (p) => ({ clipLeft: 1 - easeInOut(p) })),
  entry('wipe-lines', 'Wipe in by line', 'Reveal', 'line', (p) => ({ clipRight: easeInOut(p) })),
  entry('reveal-up', 'Rise from a line', 'Reveal', 'line', (p) => ({ y: 1.3 * (1 - easeOut(p)), masked: p < 1 })),
  entry('reveal-words', 'Rise from a line by word', 'Reveal', 'word', (p) => ({ y: 1.3 * (1 - easeOut(p)), masked: p < 1 })),
  entry('underline-draw', 'Underline', 'Reveal', 'whole', (p) => ({ underline: easeInOut(p), opacity: ramp(p, 3) }),
    { phases: IN_ONLY, seconds: 0.8 }),
  entry('highlight-sweep', 'Highlight', 'Reveal', 'whole', (p) => ({ highlight: easeInOut(p), opacity: ramp(p, 3) }),
    { phases: IN_ONLY, seconds: 0.8 }),
  entry('highlight-words', 'Highlight by word', 'Reveal', 'word', (p) => ({ highlight: easeInOut(p) }),
    { phases: IN_ONLY, stagger: 0.7, seconds: 1.2 }),
];

const BY_KEY = new Map(TEXT_ANIMATIONS.map((a) => [a.key, a]));

export function textAnimationByKey(key: string): TextAnimation | null {
  return BY_KEY.get(key) ?? null;
}

/** Every animation and phase it allows, in catalogue and phase order: the picker's list. */
export function animationChoices(): { kind: TextAnimation; phase: Phase }[] {
  return TEXT_ANIMATIONS.flatMap((kind) => PHASES.filter((phase) => kind.phases.includes(phase)).map((phase) => ({ kind, phase })));
}

export function textLookAt(animation: TextAnimation, progress: number, place: UnitPlace): TextLook {
  return { ...NEUTRAL_TEXT_LOOK, ...animation.look(progress, place) };
}

/** Whether the look at rest draws an underline or a highlight, which must then stay drawn. */
export function needsDecoration(animation: TextAnimation): boolean {
  const look = textLookAt(animation, 1, { index: 0, count: 1 });
  return look.underline >= 0 || look.highlight > 0;
}

/** A unit's own progress when the units start one after another. */
export function staggerProgress(progress: number, stagger: number, { index, count }: UnitPlace): number {
  const n = Math.max(1, count);
  if (stagger <= 0 || n === 1) return clamp(progress);
  const start = (stagger * index) / n;
  const span = Math.max(1 - stagger + stagger / n, 0.000001);
  return clamp((progress - start) / span);
}

export function combineTextLooks(a: TextLook, b: TextLook): TextLook {
  return {
    x: a.x + b.x,
    y: a.y + b.y,
    rotation: a.rotation + b.rotation,
    skew: a.skew + b.skew,
    blur: a.blur + b.blur,
    scaleX: a.scaleX * b.scaleX,
    scaleY: a.scaleY * b.scaleY,
    opacity: a.opacity * b.opacity,
    glow: Math.max(a.glow, b.glow),
    scramble: Math.max(a.scramble, b.scramble),
    highlight: Math.max(a.highlight, b.highlight),
    masked: a.masked || b.masked,
    clipLeft: Math.max(a.clipLeft, b.clipLeft),
    clipTop: Math.max(a.clipTop, b.clipTop),
    clipRight: Math.min(a.clipRight, b.clipRight),
    clipBottom: Math.min(a.clipBottom, b.clipBottom),
    sweep: b.sweep > -1 ? b.sweep : a.sweep,
    underline: b.underline >= 0 ? b.underline : a.underline,
  };
}

export interface PlayingTextAnimation {
  readonly phase: Phase;
  readonly animation: TextAnimation;
  readonly progress: number;
}

interface AnimationRecord {
  readonly type: string;
  readonly duration: number;
}

/**
 * The progress of a phase `length` frames long at local frame t of a clip of n frames, or null
 * while it does not play: "in" while t is inside it, "out" over the last frames, "loop" always.
 */
export function phaseProgress(phase: Phase, length: number, t: number, n: number): number | null {
  switch (phase) {
    case 'in':
      return t < length ? clamp((t + 1) / length) : null;
    case 'out':
      return n - t <= length ? clamp((n - t) / length) : null;
    case 'loop':
      return length > 0 ? (((t % length) + length) % length) / length : null;
  }
}

/**
 * The text animations playing at local frame t of a clip of n frames, each with its progress
 * before staggering; an "in" that keeps a decoration stays at rest after its end.
 */
export function playingTextAnimations(
  animations: { readonly in: AnimationRecord | null; readonly out: AnimationRecord | null; readonly loop: AnimationRecord | null },
  t: number,
  n: number,
): PlayingTextAnimation[] {
  const playing: PlayingTextAnimation[] = [];
  for (const phase of PHASES) {
    const record = animations[phase];
    const animation = record === null ? null : textAnimationByKey(record.type);
    if (record === null || animation === null || !animation.phases.includes(phase)) continue;
    const progress = phaseProgress(phase, record.duration, t, n) ?? (phase === 'in' && needsDecoration(animation) ? 1 : null);
    if (progress !== null) playing.push({ phase, animation, progress });
  }
  return playing;
}

/** The piece's progress for a playing animation: staggered for in and out, as it is for loops. */
export function pieceProgress(playing: PlayingTextAnimation, place: UnitPlace): number {
  if (playing.phase === 'loop') return playing.progress;
  return staggerProgress(playing.progress, playing.animation.stagger, place);
}
