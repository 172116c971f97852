// Keyframe lanes: sampling, and the cuts, rescales, copies and pastes that clip edits make.

import {
  PROPERTIES,
  PROPERTY_RULES,
  type ClipCommon,
  type Keyframe,
  type Keyframes,
  type Property,
} from '../document/project';
import { ease } from './easing';

type Lane = readonly Keyframe[];

/** Lanes whose frames are relative to the earliest copied keyframe. */
export interface KeyframeClipboard {
  readonly lanes: Keyframes;
}

/** The lane's value at a clip frame, or null for an empty lane. */
export function sampleLane(lane: Lane, frame: number): number[] | null {
  if (lane.length === 0) return null;
  const first = lane[0];
  if (frame <= first.frame) return [...first.value];
  for (let i = 0; i + 1 < lane.length; i += 1) {
    const a = lane[i];
    const b = lane[i + 1];
    if (frame < b.frame) {
      const p = ease(a.easing, (frame - a.frame) / (b.frame - a.frame));
      return a.value.map((from, k) => from + ((b.value[k] ?? from) - from) * p);
    }
  }
  return [...lane[lane.length - 1].value];
}

/** The lane with any keyframe at the same frame replaced, sorted by frame. */
export function putKeyframe(lane: Lane, keyframe: Keyframe): Keyframe[] {
  return [...lane.filter((k) => k.frame !== keyframe.frame), keyframe].sort((a, b) => a.frame - b.frame);
}

function lanesInOrder(keyframes: Keyframes): [Property, Lane][] {
  const out: [Property, Lane][] = [];
  for (const property of PROPERTIES) {
    const lane = keyframes[property];
    if (lane !== undefined) out.push([property, lane]);
  }
  return out;
}

function fromLanes(lanes: Iterable<[Property, Lane]>): Keyframes {
  const out: Partial<Record<Property, Lane>> = {};
  for (const [property, lane] of lanes) if (lane.length > 0) out[property] = lane;
  return out;
}

/** The keyframes of the sub-clip [from, from + length), counted from its own first frame. */
export function sliceKeyframes(keyframes: Keyframes, from: number, length: number): Keyframes {
  return fromLanes(
    lanesInOrder(keyframes).map(([property, lane]): [Property, Lane] => {
      const kept = lane
        .filter((k) => k.frame >= from && k.frame < from + length)
        .map((k) => ({ ...k, frame: k.frame - from }));
      const before = lane.filter((k) => k.frame < from);
      if (before.length > 0 && (kept.length === 0 || kept[0].frame !== 0)) {
        const last = before[before.length - 1];
        kept.unshift({
          frame: 0,
          value: sampleLane(lane, from) ?? last.value,
          easing: last.easing.type === 'bezier' ? { type: 'linear' } : last.easing,
        });
      }
      return [property, kept];
    }),
  );
}

/** A clip frame moved in proportion to a new clip length, kept inside the clip. */
export function rescaleFrame(frame: number, oldDuration: number, newDuration: number): number {
  return Math.min(newDuration - 1, Math.round((frame * newDuration) / oldDuration));
}

/** Frames moved in proportion to a new clip length; a later keyframe landing on a frame wins. */
export function rescaleKeyframes(keyframes: Keyframes, oldDuration: number, newDuration: number): Keyframes {
  return fromLanes(
    lanesInOrder(keyframes).map(([property, lane]): [Property, Lane] => {
      let out: Keyframe[] = [];
      for (const k of lane) out = putKeyframe(out, { ...k, frame: rescaleFrame(k.frame, oldDuration, newDuration) });
      return [property, out];
    }),
  );
}

export interface CopyOptions {
  readonly from?: number;
  readonly to?: number;
  readonly properties?: readonly Property[];
}

/** Copies the keyframes in [from, to] of the chosen lanes, relative to the earliest of them. */
export function copyLanes(keyframes: Keyframes, options: CopyOptions = {}): KeyframeClipboard {
  const { from = 0, to = Infinity, properties } = options;
  const picked = lanesInOrder(keyframes)
    .filter(([property]) => properties === undefined || properties.includes(property))
    .map(([property, lane]): [Property, Lane] => [property, lane.filter((k) => k.frame >= from && k.frame <= to)]);
  const frames = picked.flatMap(([, lane]) => lane.map((k) => k.frame));
  const origin = frames.length > 0 ? Math.min(...frames) : 0;
  return {
    lanes: fromLanes(picked.map(([p, lane]): [Property, Lane] => [p, lane.map((k) => ({ ...k, frame: k.frame - origin }))])),
  };
}

/** Pastes the clipboard at clip frame `at`, dropping keyframes that fall outside the clip. */
export function pasteLanes(keyframes: Keyframes, clipboard: KeyframeClipboard, at: number, duration: number): Keyframes {
  const lanes = new Map<Property, Lane>(lanesInOrder(keyframes));
  for (const [property, pasted] of lanesInOrder(clipboard.lanes)) {
    let lane: Keyframe[] = [...(lanes.get(property) ?? [])];
    for (const k of pasted) {
      const frame = k.frame + at;
      if (frame >= 0 && frame < duration) lane = putKeyframe(lane, { ...k, frame });
    }
    lanes.set(property, lane);
  }
  return fromLanes(PROPERTIES.filter((p) => lanes.has(p)).map((p): [Property, Lane] => [p, lanes.get(p)!]));
}

/** A property's value at a clip frame: its lane, else its constant, else the property's default. */
export function propertyAt(
  clip: Pick<ClipCommon, 'keyframes' | 'values'>,
  property: Property,
  frame: number,
): number[] {
  const lane = clip.keyframes[property];
  if (lane !== undefined) {
    const sampled = sampleLane(lane, frame);
    if (sampled !== null) return sampled;
  }
  const value = clip.values[property];
  return [...(value ?? PROPERTY_RULES[property].initial)];
}

/** The first number of a property's value at a clip frame. */
export function keyframeValue(
  clip: Pick<ClipCommon, 'keyframes' | 'values'>,
  property: Property,
  frame: number,
): number {
  return propertyAt(clip, property, frame)[0];
}
