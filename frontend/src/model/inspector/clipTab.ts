// The Clip tab's rules: the transform rows and their limits, fit, fill and stretch, resetting the
// transform, the speed choices and the speed-curve presets a clip's curve matches.

import type { Clip, MediaClip, Property, Sequence } from '../document/project';
import type { EditCommand } from '../edit/commands';
import { presetOfCurve, type SpeedPreset } from '../keyframes/speedCurve';
import { batchOf } from '../timeline/builders';
import { setValue } from '../timeline/keyframeBuilders';
import type { NumberRule } from './fields';

export interface FieldRule extends NumberRule {
  readonly label: string;
  readonly unit: string;
}

const field = (label: string, unit: string, min: number, max: number, decimals = 0): FieldRule => ({ label, unit, min, max, decimals });

/** Every numeric field of the Clip tab with its unit and range. */
export const CLIP_FIELDS = {
  x: field('X', 'px', -100000, 100000),
  y: field('Y', 'px', -100000, 100000),
  scale: field('Scale', '%', 1, 10000),
  width: field('Width', '%', 1, 10000),
  height: field('Height', '%', 1, 10000),
  rotation: field('Rotation', 'degrees', -36000, 36000, 1),
  opacity: field('Opacity', '%', 0, 100),
  volume: field('Volume', '%', 0, 200),
  strength: field('Strength', '%', 0, 100),
  cropLeft: field('Crop left', '%', 0, 100),
  cropTop: field('Crop top', '%', 0, 100),
  cropRight: field('Crop right', '%', 0, 100),
  cropBottom: field('Crop bottom', '%', 0, 100),
} as const satisfies Readonly<Record<string, FieldRule>>;

/** A field's accessible name. */
export const fieldName = (rule: FieldRule): string => `${rule.label} (${rule.unit})`;

export const PLAYHEAD_OFF_CLIP = 'The playhead is off this clip: keyframed values show as at its nearest frame, and change only with the playhead on it.';

export const TRANSFORM_PROPERTIES: readonly Property[] = ['position', 'scale', 'rotation', 'opacity', 'crop'];

/** "None", "keyframed", or the four crop sides as percentages. */
export function cropSummary(clip: Clip, crop: readonly number[]): string {
  if ((clip.keyframes.crop ?? []).length > 0) return 'keyframed';
  if (crop.every((v) => v === 0)) return 'None';
  return crop.map((v) => `${Math.round(v * 100)}%`).join(', ');
}

export type FitKind = 'fit' | 'fill' | 'stretch';
const FIT_LABELS: Readonly<Record<FitKind, string>> = { fit: 'Fit', fill: 'Fill', stretch: 'Stretch' };

/** The scale that fits, fills or stretches w×h media to a W×H frame (the compositor fits it first). */
export function fitScale(kind: FitKind, sequence: Pick<Sequence, 'width' | 'height'>, w: number, h: number): [number, number] {
  const r = sequence.width / w;
  const s = sequence.height / h;
  const m = Math.min(r, s);
  if (kind === 'fit') return [1, 1];
  if (kind === 'fill') return [Math.max(r, s) / m, Math.max(r, s) / m];
  return [r / m, s / m];
}

/** Fit, fill or stretch at a clip frame: scale and a centred position, as one batch. */
export function fitCommand(kind: FitKind, sequence: Sequence, clip: Clip, local: number, w: number, h: number): EditCommand | null {
  const scaled = setValue(sequence.id, clip, 'scale', local, fitScale(kind, sequence, w, h));
  const placed = setValue(sequence.id, clip, 'position', local, [0, 0]);
  const commands = [scaled, placed].filter((c): c is EditCommand => c !== null);
  if (commands.length === 0) return null;
  return { type: 'batch', label: FIT_LABELS[kind], commands };
}

const RESET: readonly Property[] = ['position', 'scale', 'rotation'];

/** Takes away every position, scale and rotation keyframe and value and both flips; null with nothing to reset. */
export function resetTransform(sequenceId: string, clip: Clip): EditCommand | null {
  const commands: EditCommand[] = [];
  for (const property of RESET) {
    for (const k of clip.keyframes[property] ?? []) commands.push({ type: 'removeKeyframe', sequenceId, clipId: clip.id, property, frame: k.frame });
  }
  const values = { ...clip.values };
  let changed = false;
  for (const property of RESET) {
    if (values[property] !== undefined) {
      delete values[property];
      changed = true;
    }
  }
  const changes: Record<string, unknown> = {};
  if (changed) changes.values = values;
  if (clip.flipX) changes.flipX = false;
  if (clip.flipY) changes.flipY = false;
  if (Object.keys(changes).length > 0) commands.push({ type: 'updateClip', sequenceId, clipId: clip.id, changes });
  if (commands.length === 0) return null;
  return { type: 'batch', label: 'Reset transform', commands };
}

export const SPEEDS = [0.25, 0.5, 0.75, 1, 1.25, 1.5, 2, 4] as const;
export const CURVE_CHOICE = 'curve';

/** The Speed select's numbers: the fixed ones, and the clip's own when it is another and has no curve. */
export function speedChoices(clip: MediaClip): number[] {
  const list: number[] = [...SPEEDS];
  if (clip.curve === null && !list.includes(clip.speed)) list.push(clip.speed);
  return list.sort((a, b) => a - b);
}

/** The preset a clip's curve is, scaled to the clip's length; null for a custom curve. */
export function curvePreset(clip: MediaClip): SpeedPreset | null {
  return clip.curve === null ? null : presetOfCurve(clip.curve, clip.duration);
}

/** "Plays 0:04 of the source in 0:02." */
export const playsText = (source: string, length: string) => `Plays ${source} of the source in ${length}.`;

/** Several rows changed at one frame, as one undo step. */
export function setValues(sequenceId: string, clip: Clip, local: number, values: readonly [Property, readonly number[]][], label: string): EditCommand | null {
  const commands = values.map(([p, v]) => setValue(sequenceId, clip, p, local, v)).filter((c): c is EditCommand => c !== null);
  return batchOf(label, commands);
}
