// Keyframe commands of one clip: a property's state at a frame, setting values, toggling, easing,
// moving, removing, copying and pasting keyframes.

import { PROPERTIES, type Clip, type Easing, type Keyframe, type Property } from '../document/project';
import type { EditCommand } from '../edit/commands';
import { copyLanes, propertyAt, type KeyframeClipboard } from '../keyframes/lanes';
import { batchOf, counted, refused, type Refused } from './builders';

export const KEYFRAME_TAKEN = 'Another keyframe is already on that frame.';
export const NO_KEYFRAMES_TO_COPY = 'That clip has no keyframes to copy.';
export const NO_KEYFRAMES_TO_PASTE = 'Copy keyframes first, or a clip that has some.';
export const PASTE_KEYFRAMES_NEEDS_ONE = 'Select one clip to paste keyframes on.';

export const copiedKeyframesNote = (n: number) => `Copied ${counted(n, 'keyframe')}. Ctrl+V pastes them on a clip.`;
export const pastedKeyframesNote = (n: number, time: string) => `Pasted ${counted(n, 'keyframe')} at ${time}.`;

const LINEAR: Easing = { type: 'linear' };

export interface PropertyState {
  readonly value: number[];
  readonly keyframed: boolean;
  readonly keyframe: Keyframe | null;
  readonly previous: number | null;
  readonly next: number | null;
}

export function propertyState(clip: Clip, property: Property, frame: number): PropertyState {
  const lane = clip.keyframes[property] ?? [];
  const before = lane.filter((k) => k.frame < frame);
  const after = lane.find((k) => k.frame > frame);
  return {
    value: propertyAt(clip, property, frame),
    keyframed: lane.length > 0,
    keyframe: lane.find((k) => k.frame === frame) ?? null,
    previous: before.length > 0 ? before[before.length - 1].frame : null,
    next: after?.frame ?? null,
  };
}

const sameValue = (a: readonly number[], b: readonly number[]) => a.length === b.length && a.every((x, i) => x === b[i]);

function withoutValue(clip: Clip, property: Property): Clip['values'] {
  const values = { ...clip.values };
  delete values[property];
  return values;
}

/** Sets a property at a clip frame: a keyframe when the property is keyframed, else its static value. */
export function setValue(sequenceId: string, clip: Clip, property: Property, frame: number, value: readonly number[]): EditCommand | null {
  const state = propertyState(clip, property, frame);
  if (sameValue(state.value, value)) return null;
  if (state.keyframed) {
    return { type: 'addKeyframe', sequenceId, clipId: clip.id, property, keyframe: { frame, value: [...value], easing: state.keyframe?.easing ?? LINEAR } };
  }
  return { type: 'updateClip', sequenceId, clipId: clip.id, changes: { values: { ...clip.values, [property]: [...value] } } };
}

/** Adds a keyframe with the present value, or removes the one there; the static value comes and goes with it. */
export function toggleKeyframe(sequenceId: string, clip: Clip, property: Property, frame: number): EditCommand {
  const state = propertyState(clip, property, frame);
  const lane = clip.keyframes[property] ?? [];
  if (state.keyframe === null) {
    const add: EditCommand = { type: 'addKeyframe', sequenceId, clipId: clip.id, property, keyframe: { frame, value: state.value, easing: LINEAR } };
    if (lane.length > 0 || clip.values[property] === undefined) return add;
    return batchOf('Add keyframe', [add, { type: 'updateClip', sequenceId, clipId: clip.id, changes: { values: withoutValue(clip, property) } }])!;
  }
  const remove: EditCommand = { type: 'removeKeyframe', sequenceId, clipId: clip.id, property, frame };
  if (lane.length > 1) return remove;
  const kept = { ...clip.values, [property]: [...state.keyframe.value] };
  return batchOf('Remove keyframe', [remove, { type: 'updateClip', sequenceId, clipId: clip.id, changes: { values: kept } }])!;
}

export function setEasing(sequenceId: string, clip: Clip, property: Property, frame: number, easing: Easing): EditCommand | null {
  const keyframe = propertyState(clip, property, frame).keyframe;
  if (keyframe === null || JSON.stringify(keyframe.easing) === JSON.stringify(easing)) return null;
  return { type: 'addKeyframe', sequenceId, clipId: clip.id, property, keyframe: { ...keyframe, easing } };
}

export const EASING_PRESETS = [
  { key: 'linear', name: 'Linear', easing: { type: 'linear' } },
  { key: 'hold', name: 'Hold', easing: { type: 'hold' } },
  { key: 'ease-in', name: 'Ease in', easing: { type: 'bezier', handles: [0.42, 0, 1, 1] } },
  { key: 'ease-out', name: 'Ease out', easing: { type: 'bezier', handles: [0, 0, 0.58, 1] } },
  { key: 'ease-in-out', name: 'Ease in and out', easing: { type: 'bezier', handles: [0.42, 0, 0.58, 1] } },
] as const satisfies readonly { key: string; name: string; easing: Easing }[];

/** The preset an easing is, or `custom`. */
export function easingPreset(easing: Easing): string {
  return EASING_PRESETS.find((p) => JSON.stringify(p.easing) === JSON.stringify(easing))?.key ?? 'custom';
}

/** Every frame that has a keyframe of any property, ascending, once each. */
export function keyframeFrames(clip: Clip): number[] {
  const frames = new Set<number>();
  for (const property of PROPERTIES) for (const k of clip.keyframes[property] ?? []) frames.add(k.frame);
  return [...frames].sort((a, b) => a - b);
}

const propertiesAt = (clip: Clip, frame: number) =>
  PROPERTIES.filter((p) => (clip.keyframes[p] ?? []).some((k) => k.frame === frame));

export function moveKeyframes(sequenceId: string, clip: Clip, from: number, to: number): EditCommand | Refused | null {
  const target = Math.min(Math.max(0, Math.round(to)), clip.duration - 1);
  if (target === from) return null;
  const moving = propertiesAt(clip, from);
  if (moving.length === 0) return null;
  if (moving.some((p) => (clip.keyframes[p] ?? []).some((k) => k.frame === target))) return refused(KEYFRAME_TAKEN);
  return batchOf('Move keyframes', moving.map((property): EditCommand => ({
    type: 'moveKeyframe', sequenceId, clipId: clip.id, property, frame: from, toFrame: target,
  })));
}

export function removeKeyframesAt(sequenceId: string, clip: Clip, frame: number): EditCommand | null {
  const commands: EditCommand[] = [];
  let values = clip.values;
  for (const property of propertiesAt(clip, frame)) {
    commands.push({ type: 'removeKeyframe', sequenceId, clipId: clip.id, property, frame });
    const lane = clip.keyframes[property] ?? [];
    if (lane.length === 1) values = { ...values, [property]: [...lane[0].value] };
  }
  if (values !== clip.values) commands.push({ type: 'updateClip', sequenceId, clipId: clip.id, changes: { values } });
  return batchOf('Remove keyframes', commands);
}

export const clipboardCount = (clipboard: KeyframeClipboard) =>
  PROPERTIES.reduce((n, p) => n + (clipboard.lanes[p]?.length ?? 0), 0);

/** The clip's keyframes at or after a frame, or null when there are none. */
export function copyKeyframesFrom(clip: Clip, frame = 0, to = Infinity): KeyframeClipboard | null {
  const clipboard = copyLanes(clip.keyframes, { from: frame, to });
  return clipboardCount(clipboard) === 0 ? null : clipboard;
}

export function pasteKeyframesAt(sequenceId: string, clip: Clip, clipboard: KeyframeClipboard, frame: number): EditCommand {
  const paste: EditCommand = { type: 'pasteKeyframes', sequenceId, clipId: clip.id, clipboard, frame };
  const statics = PROPERTIES.filter((p) => clipboard.lanes[p] !== undefined && clip.values[p] !== undefined);
  if (statics.length === 0) return paste;
  const values = { ...clip.values };
  for (const p of statics) delete values[p];
  return batchOf('Paste keyframes', [paste, { type: 'updateClip', sequenceId, clipId: clip.id, changes: { values } }])!;
}
