// The clip animation catalogue: moves, scales, turns, fades and wipes of a whole clip, and the
// look of a clip's animation records at a frame.

import type { ClipAnimations, ClipKind } from '../document/project';
import { backOut, bounceOut, decay, easeInOut, easeOut, elasticOut, ramp } from './curves';
import { PHASES, phaseProgress, textAnimationByKey, type Phase } from './textAnimations';

export interface Reveal {
  readonly left: number;
  readonly top: number;
  readonly right: number;
  readonly bottom: number;
}

export interface ClipLook {
  readonly x: number;
  readonly y: number;
  readonly scaleX: number;
  readonly scaleY: number;
  readonly rotation: number;
  readonly opacity: number;
  readonly blur: number;
  readonly reveal: Reveal | null;
}

export const NEUTRAL_CLIP_LOOK: ClipLook = { x: 0, y: 0, scaleX: 1, scaleY: 1, rotation: 0, opacity: 1, blur: 0, reveal: null };
const FULL: Reveal = { left: 0, top: 0, right: 1, bottom: 1 };

export type ClipCategory = 'Fade' | 'Slide' | 'Zoom' | 'Turn' | 'Bounce' | 'Motion' | 'Wipe' | 'Loop';

export interface ClipAnimationDef {
  readonly key: string;
  readonly name: string;
  readonly category: ClipCategory;
  readonly look: (progress: number) => Partial<ClipLook>;
  readonly phases: readonly Phase[];
  readonly seconds: number;
  readonly onward: boolean;
}

type Look = ClipAnimationDef['look'];

function entry(key: string, name: string, category: ClipCategory, look: Look, extra: { loop?: boolean; seconds?: number; onward?: boolean } = {}): ClipAnimationDef {
  const loop = extra.loop ?? false;
  return {
    key, name, category, look,
    phases: loop ? ['loop'] : ['in', 'out'],
    seconds: extra.seconds ?? (loop ? 1.5 : 0.6),
    onward: extra.onward ?? false,
  };
}

const loop = (key: string, name: string, look: Look, seconds?: number) => entry(key, name, 'Loop', look, { loop: true, seconds });
const scale = (v: number) => ({ scaleX: v, scaleY: v });
const sine = (p: number, k = 2) => Math.sin(k * Math.PI * p);
const wave = (p: number) => 0.5 - 0.5 * Math.cos(2 * Math.PI * p);
const slides = [
  ['left', 'the left', -1, 0], ['right', 'the right', 1, 0], ['up', 'below', 0, 1], ['down', 'above', 0, -1],
] as const;

export const CLIP_ANIMATIONS: readonly ClipAnimationDef[] = [
  entry('fade', 'Fade', 'Fade', (p) => ({ opacity: easeInOut(p) })),
  entry('fade-zoom', 'Fade and zoom', 'Fade', (p) => ({ ...scale(1.15 - 0.15 * easeOut(p)), opacity: easeInOut(p) })),
  entry('blur-in', 'Blur', 'Fade', (p) => ({ opacity: easeInOut(p), blur: 0.03 * (1 - easeOut(p)) })),
  entry('focus-in', 'Focus', 'Fade', (p) => ({ ...scale(1.06 - 0.06 * easeOut(p)), blur: 0.02 * (1 - easeOut(p)), opacity: ramp(p, 2) })),
  entry('flash-in', 'Flash', 'Fade', (p) => ({ opacity: p < 0.15 ? 1 - 4 * p : easeOut((p - 0.15) / 0.85) })),
  ...slides.map(([d, from, x, y]) =>
    entry(`slide-${d}`, `Slide from ${from}`, 'Slide', (p) => ({ x: x * (1 - easeOut(p)), y: y * (1 - easeOut(p)) }), { onward: true })),
  ...slides.map(([d, from, x, y]) =>
    entry(`glide-${d}`, `Glide from ${from}`, 'Slide', (p) => ({
      x: (x * (1 - easeOut(p))) / 4, y: (y * (1 - easeOut(p))) / 4, opacity: easeInOut(p),
    }), { onward: true })),
  entry('rise', 'Rise', 'Slide', (p) => ({ y: 0.12 * (1 - easeOut(p)), opacity: easeInOut(p) })),
  entry('drop', 'Drop', 'Slide', (p) => ({ y: -0.12 * (1 - easeOut(p)), opacity: easeInOut(p) })),
  entry('pan-in', 'Pan', 'Slide', (p) => ({ x: 0.08 * (1 - easeOut(p)), ...scale(1.1 - 0.1 * easeOut(p)), opacity: ramp(p, 2) })),
  entry('zoom-in', 'Zoom in', 'Zoom', (p) => ({ ...scale(0.5 + 0.5 * easeOut(p)), opacity: ramp(p) })),
  entry('zoom-out', 'Zoom out', 'Zoom', (p) => ({ ...scale(1.6 - 0.6 * easeOut(p)), opacity: ramp(p) })),
  entry('grow', 'Grow', 'Zoom', (p) => scale(Math.max(0.001, easeOut(p)))),
  entry('shrink-in', 'Shrink', 'Zoom', (p) => ({ ...scale(1.3 - 0.3 * easeOut(p)), opacity: easeInOut(p) })),
  entry('pop', 'Pop', 'Zoom', (p) => ({ ...scale(0.6 + 0.4 * backOut(p)), opacity: ramp(p) })),
  entry('unfold', 'Unfold', 'Zoom', (p) => ({ scaleY: Math.max(0.001, easeOut(p)), opacity: ramp(p, 4) })),
  entry('open-side', 'Open', 'Zoom', (p) => ({ scaleX: Math.max(0.001, easeOut(p)), opacity: ramp(p, 4) })),
  entry('stretch', 'Stretch', 'Zoom', (p) => ({ scaleX: 1.6 - 0.6 * backOut(p), scaleY: 0.4 + 0.6 * backOut(p), opacity: ramp(p) })),
  entry('drift', 'Drift', 'Zoom', (p) => ({ ...scale(1.2 - 0.2 * easeInOut(p)), opacity: ramp(p, 3) })),
  entry('rotate-in', 'Rotate', 'Turn', (p) => ({ rotation: -90 * (1 - easeOut(p)), opacity: ramp(p) })),
  entry('spin', 'Spin', 'Turn', (p) => ({ ...scale(0.3 + 0.7 * easeOut(p)), rotation: -360 * (1 - easeOut(p)), opacity: ramp(p) })),
  entry('twist', 'Twist', 'Turn', (p) => ({ ...scale(0.6 + 0.4 * easeOut(p)), rotation: 90 * (1 - easeOut(p)), opacity: ramp(p) })),
  entry('swing', 'Swing', 'Turn', (p) => ({ rotation: -60 * (1 - elasticOut(p)), opacity: ramp(p, 4) })),
  entry('flip-x', 'Flip across', 'Turn', (p) => ({
    scaleX: Math.max(0.001, Math.cos(((1 - easeOut(p)) * Math.PI) / 2)), opacity: ramp(p, 4),
  })),
  entry('flip-y', 'Flip down', 'Turn', (p) => ({
    scaleY: Math.max(0.001, Math.cos(((1 - easeOut(p)) * Math.PI) / 2)), opacity: ramp(p, 4),
  })),
  entry('roll-in', 'Roll', 'Turn', (p) => ({ x: -(1 - easeOut(p)), rotation: -180 * (1 - easeOut(p)) }), { onward: true }),
  entry('tilt-in', 'Tilt', 'Turn', (p) => ({ rotation: 15 * (1 - easeOut(p)), y: 0.06 * (1 - easeOut(p)), opacity: easeInOut(p) })),
  entry('bounce', 'Bounce', 'Bounce', (p) => scale(Math.max(0.001, bounceOut(p)))),
  entry('bounce-down', 'Bounce from above', 'Bounce', (p) => ({ y: -(1 - bounceOut(p)) })),
  entry('bounce-up', 'Bounce from below', 'Bounce', (p) => ({ y: 1 - bounceOut(p) })),
  entry('elastic', 'Elastic', 'Bounce', (p) => scale(Math.max(0.001, elasticOut(p)))),
  entry('jelly-in', 'Jelly', 'Bounce', (p) => ({
    scaleX: Math.max(0.001, easeOut(p) * (1 + 0.25 * decay(p, 4))),
    scaleY: Math.max(0.001, easeOut(p) * (1 - 0.25 * decay(p, 4))),
  })),
  entry('shake-in', 'Shake', 'Motion', (p) => ({ x: 0.04 * decay(p, 7), opacity: ramp(p, 4) })),
  entry('swoop', 'Swoop', 'Motion', (p) => ({
    x: -0.6 * (1 - easeOut(p)), y: 0.35 * Math.sin((1 - easeOut(p)) * Math.PI), rotation: -20 * (1 - easeOut(p)), opacity: ramp(p),
  }), { onward: true }),
  entry('fly-in', 'Fly in', 'Motion', (p) => ({
    ...scale(0.4 + 0.6 * easeOut(p)), x: 0.5 * (1 - easeOut(p)), y: -0.3 * (1 - easeOut(p)), opacity: ramp(p),
  }), { onward: true }),
  entry('zoom-spin', 'Zoom and spin', 'Motion', (p) => ({ ...scale(2 - easeOut(p)), rotation: 180 * (1 - easeOut(p)), opacity: ramp(p) })),
  entry('wipe-right', 'Wipe right', 'Wipe', (p) => ({ reveal: { ...FULL, right: easeInOut(p) } })),
  entry('wipe-left', 'Wipe left', 'Wipe', (p) => ({ reveal: { ...FULL, left: 1 - easeInOut(p) } })),
  entry('wipe-down', 'Wipe down', 'Wipe', (p) => ({ reveal: { ...FULL, bottom: easeInOut(p) } })),
  entry('wipe-up', 'Wipe up', 'Wipe', (p) => ({ reveal: { ...FULL, top: 1 - easeInOut(p) } })),
  entry('wipe-centre', 'Wipe from the middle', 'Wipe', (p) => ({
    reveal: { ...FULL, left: 0.5 - 0.5 * easeInOut(p), right: 0.5 + 0.5 * easeInOut(p) },
  })),
  entry('wipe-open', 'Open from the middle', 'Wipe', (p) => {
    const t = 0.5 * easeInOut(p);
    return { reveal: { left: 0.5 - t, top: 0.5 - t, right: 0.5 + t, bottom: 0.5 + t } };
  }),
  loop('pulse', 'Pulse', (p) => scale(1 + 0.05 * wave(p))),
  loop('breathe', 'Breathe', (p) => scale(1 + 0.025 * wave(p)), 3),
  loop('heartbeat', 'Heartbeat', (p) => scale(1 + 0.08 * (Math.exp(-((p - 0.1) ** 2) / 0.002) + 0.6 * Math.exp(-((p - 0.28) ** 2) / 0.002))), 1.2),
  loop('sway', 'Sway', (p) => ({ rotation: 4 * sine(p) }), 2),
  loop('rock', 'Rock', (p) => ({ rotation: 2.5 * sine(p, 4) })),
  loop('float', 'Float', (p) => ({ y: 0.02 * sine(p) }), 2.5),
  loop('hover', 'Hover', (p) => ({ y: 0.015 * sine(p), rotation: 1.5 * Math.sin(2 * Math.PI * (p + 0.25)) }), 3),
  loop('spin-loop', 'Spin around', (p) => ({ rotation: 360 * p }), 3),
  loop('shake-loop', 'Shake', (p) => ({ x: 0.006 * sine(p, 26), y: 0.004 * Math.sin(34 * Math.PI * p + 1) }), 1),
  loop('swing-loop', 'Swing', (p) => ({ rotation: 8 * sine(p) }), 1.6),
  loop('zoom-loop', 'Zoom in and out', (p) => scale(1 + 0.08 * wave(p)), 2),
  loop('wobble', 'Wobble', (p) => ({ scaleX: 1 + 0.04 * sine(p), scaleY: 1 - 0.04 * sine(p) })),
  loop('jiggle', 'Jiggle', (p) => ({ rotation: 3 * sine(p, 8) * (1 - p) }), 1),
  loop('bounce-loop', 'Hop', (p) => ({ y: -0.03 * Math.abs(Math.sin(Math.PI * p)) }), 0.8),
  loop('flash-loop', 'Flash', (p) => ({ opacity: 0.55 + 0.45 * (0.5 + 0.5 * Math.cos(2 * Math.PI * p)) }), 1),
  loop('orbit', 'Orbit', (p) => ({ x: 0.012 * Math.cos(2 * Math.PI * p), y: 0.012 * Math.sin(2 * Math.PI * p) }), 3),
];

const BY_KEY = new Map(CLIP_ANIMATIONS.map((a) => [a.key, a]));

export function clipAnimationByKey(key: string): ClipAnimationDef | null {
  return BY_KEY.get(key) ?? null;
}

export function clipLookAt(def: ClipAnimationDef, progress: number): ClipLook {
  return { ...NEUTRAL_CLIP_LOOK, ...def.look(progress) };
}

export function combineClipLooks(a: ClipLook, b: ClipLook): ClipLook {
  let reveal = a.reveal ?? b.reveal;
  if (a.reveal !== null && b.reveal !== null) {
    reveal = {
      left: Math.max(a.reveal.left, b.reveal.left),
      top: Math.max(a.reveal.top, b.reveal.top),
      right: Math.min(a.reveal.right, b.reveal.right),
      bottom: Math.min(a.reveal.bottom, b.reveal.bottom),
    };
  }
  return {
    x: a.x + b.x,
    y: a.y + b.y,
    rotation: a.rotation + b.rotation,
    blur: a.blur + b.blur,
    scaleX: a.scaleX * b.scaleX,
    scaleY: a.scaleY * b.scaleY,
    opacity: a.opacity * b.opacity,
    reveal,
  };
}

/** The look of a clip's in, out and loop animations at a local frame; text animations are left out. */
export function clipAnimationLook(kind: ClipKind, animations: ClipAnimations, duration: number, local: number): ClipLook {
  let look = NEUTRAL_CLIP_LOOK;
  for (const phase of PHASES) {
    const record = animations[phase];
    if (record === null) continue;
    if (kind === 'text' && textAnimationByKey(record.type) !== null) continue;
    const def = clipAnimationByKey(record.type);
    if (def === null || !def.phases.includes(phase)) continue;
    const progress = phaseProgress(phase, record.duration, local, duration);
    if (progress === null) continue;
    let phaseLook = clipLookAt(def, progress);
    if (phase === 'out' && def.onward) {
      phaseLook = { ...phaseLook, x: 0 - phaseLook.x, y: 0 - phaseLook.y, rotation: 0 - phaseLook.rotation };
    }
    look = combineClipLooks(look, phaseLook);
  }
  return look;
}
