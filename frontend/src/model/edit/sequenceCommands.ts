// What each sequence-level command does to its sequence, and when it refuses.

import { cacheKeyOf } from '../document/contentKey';
import {
  clipEnd, sourceSpan, type Clip, type Keyframes, type MediaClip, type Property, type PropertyValues, type Sequence,
} from '../document/project';
import { pasteLanes, propertyAt, putKeyframe } from '../keyframes/lanes';
import { checkCurve, checkShape, curveFromShape, curveMean } from '../keyframes/speedCurve';
import { cutAt, cutStart, growEnd, retime, subClip } from './clipParts';
import type { SequenceCommand, SetSequenceFormatCommand } from './commands';
import { refuse, wholeFrom } from './commandError';
import { followLinked, snappedShift } from './follow';
import { WorkingSequence, spanning, type Found, type WorkTrack } from './workingSequence';

type Of<T extends SequenceCommand['type']> = Extract<SequenceCommand, { type: T }>;
type Command = SequenceCommand | SetSequenceFormatCommand;

/** The sequence after the command; raises a `Refusal` with the reason. */
export function applySequenceCommand(sequence: Sequence, command: Command): Sequence {
  const work = new WorkingSequence(sequence);
  run(work, command);
  return work.finish();
}

function run(work: WorkingSequence, c: Command): void {
  switch (c.type) {
    case 'addTrack': return addTrack(work, c);
    case 'removeTrack': {
      const { track } = work.track(c.trackId);
      if (track.locked) refuse(`track "${track.id}" is locked`);
      work.tracks = work.tracks.filter((t) => t.track !== track);
      return;
    }
    case 'moveTrack': return moveTrack(work, c);
    case 'renameTrack': return setTrack(work, c.trackId, { name: c.name });
    case 'setTrackFlags': {
      const flags: { locked?: boolean; hidden?: boolean; muted?: boolean } = {};
      if (c.locked !== undefined) flags.locked = c.locked;
      if (c.hidden !== undefined) flags.hidden = c.hidden;
      if (c.muted !== undefined) flags.muted = c.muted;
      return setTrack(work, c.trackId, flags);
    }
    case 'setSequenceFormat':
      work.fields = { aspect: c.aspect, width: c.width, height: c.height, ...(c.colourSpace === undefined ? {} : { colourSpace: c.colourSpace }) };
      return;
    case 'setSequenceBackground':
      work.fields = { background: c.background };
      return;
    case 'insertClip': return insertClips(work, [{ trackId: c.trackId, clip: c.clip }], c.ripple === true, false);
    case 'insertClips': return insertClips(work, c.clips, c.ripple === true, true);
    case 'linkClips': return linkClips(work, c);
    case 'removeRange': return removeRange(work, c);
    case 'deleteClips':
      for (const { clip } of work.linkedSet(c.clipIds, c.linked)) work.remove(clip.id);
      return;
    case 'rippleDelete': return rippleDelete(work, c);
    case 'split': return split(work, c);
    case 'trimIn':
    case 'trimOut': return trim(work, c);
    case 'roll': return roll(work, c);
    case 'slip': return slip(work, c);
    case 'slide': return slide(work, c);
    case 'move': return move(work, c);
    case 'freezeFrame': return freezeFrame(work, c);
    case 'reverse':
      for (const { clip } of work.linkedSet([c.clipId], c.linked)) {
        const media = mediaClip(clip);
        if (media.freeze) refuse('a freeze frame cannot be reversed');
        work.replace(clip.id, { ...media, reversed: !media.reversed });
      }
      return;
    case 'setSpeed': return setSpeed(work, c);
    case 'setSpeedCurve': return setSpeedCurve(work, c);
    case 'setKeepPitch':
      for (const { clip } of work.linkedSet([c.clipId], c.linked)) work.replace(clip.id, { ...mediaClip(clip), keepPitch: c.keepPitch });
      return;
    case 'addKeyframe': {
      const { clip } = work.find(c.clipId);
      work.replace(clip.id, { ...clip, keyframes: withLane(clip.keyframes, c.property, putKeyframe(clip.keyframes[c.property] ?? [], c.keyframe)) });
      return;
    }
    case 'moveKeyframe':
    case 'removeKeyframe': return editKeyframe(work, c);
    case 'pasteKeyframes': {
      const { clip } = work.find(c.clipId);
      work.replace(clip.id, { ...clip, keyframes: pasteLanes(clip.keyframes, c.clipboard, c.frame, clip.duration) });
      return;
    }
    case 'updateClip': return updateClip(work, c);
    case 'addMarker':
    case 'removeMarker': return editMarkers(work, c);
    default: {
      const unknown: { type?: unknown } = c;
      throw new Error(`unknown edit command type "${String(unknown.type)}"`);
    }
  }
}

function setTrack(work: WorkingSequence, id: string, changes: object): void {
  const found = work.track(id);
  found.track = { ...found.track, ...changes };
}

function addTrack(work: WorkingSequence, c: Of<'addTrack'>): void {
  if (c.track.clips.length > 0) refuse('a new track starts empty');
  const index = Math.min(Math.max(c.index, 0), work.tracks.length);
  work.tracks.splice(index, 0, { track: c.track, clips: [] });
}

function moveTrack(work: WorkingSequence, c: Of<'moveTrack'>): void {
  const index = wholeFrom('index', c.index, 0);
  const found = work.track(c.trackId);
  if (index >= work.tracks.length) refuse(`index should be below ${work.tracks.length}, got ${index}`);
  if (work.tracks.indexOf(found) === index) refuse(`track "${c.trackId}" is already at ${index}`);
  work.tracks = work.tracks.filter((t) => t !== found);
  work.tracks.splice(index, 0, found);
}

function insertClips(
  work: WorkingSequence,
  items: readonly { readonly trackId: string; readonly clip: Clip }[],
  ripple: boolean,
  several: boolean,
): void {
  if (items.length === 0) refuse('needs at least one clip');
  const targets = items.map((item) => ({ track: work.track(item.trackId), clip: item.clip }));
  if (several) {
    const used = new Set(work.all().map((f) => f.clip.linkGroup));
    for (const { clip } of targets) if (clip.linkGroup !== null && used.has(clip.linkGroup)) refuse(`link group "${clip.linkGroup}" is in use`);
  }
  const start = Math.min(...targets.map((t) => t.clip.start));
  const length = Math.max(...targets.map((t) => clipEnd(t.clip))) - start;
  if (ripple) {
    const tracks = [...new Set(targets.map((t) => t.track))];
    for (const track of tracks) {
      const span = spanning(track.clips, start);
      if (span !== undefined) refuse(`clip "${span.id}" spans frame ${start}; split it first`);
    }
    for (const track of tracks) work.shift(track, start, several ? length : targets[0].clip.duration);
  }
  for (const { track, clip } of targets) track.clips.push(clip);
  if (ripple) followLinked(work);
}

function linkClips(work: WorkingSequence, c: Of<'linkClips'>): void {
  if (new Set(c.clipIds).size !== c.clipIds.length) refuse('names a clip twice');
  const named = c.clipIds.map((id) => work.find(id).clip);
  if (c.linkGroup === null) {
    if (named.length === 0) refuse('names no clip to unlink');
    for (const clip of named) work.replace(clip.id, { ...clip, linkGroup: null });
    return;
  }
  if (named.length < 2) refuse('links two clips or more');
  const [first] = named;
  for (const clip of named) {
    if (clip.start !== first.start || clip.duration !== first.duration) {
      refuse(`clip "${clip.id}" does not start and end with "${first.id}"`);
    }
  }
  const group = c.linkGroup;
  if (work.all().some((f) => f.clip.linkGroup === group && !c.clipIds.includes(f.clip.id))) refuse(`link group "${group}" is in use`);
  for (const clip of named) work.replace(clip.id, { ...clip, linkGroup: group });
}

function removeRange(work: WorkingSequence, c: Of<'removeRange'>): void {
  const from = wholeFrom('from', c.from, 0);
  const to = wholeFrom('to', c.to, from + 1);
  const lockedGroups = new Set<string>();
  for (const { track, clips } of work.tracks) {
    if (track.locked) for (const clip of clips) if (clip.linkGroup !== null) lockedGroups.add(clip.linkGroup);
  }
  let touched = false;
  for (const track of work.tracks) {
    if (track.track.locked) continue;
    const out: Clip[] = [];
    for (const clip of track.clips) {
      const end = clipEnd(clip);
      if (end <= from || (!c.ripple && clip.start >= to)) {
        out.push(clip);
        continue;
      }
      touched = true;
      if (clip.linkGroup !== null && lockedGroups.has(clip.linkGroup)) refuse(`clip "${clip.id}" is linked to a clip on a locked track`);
      if (clip.start >= to) {
        out.push({ ...clip, start: clip.start - (to - from) });
        continue;
      }
      const keepsLeft = clip.start < from;
      if (keepsLeft) out.push(subClip(clip, 0, from - clip.start, { keepEnd: false }));
      if (end > to) {
        let id = clip.id;
        let linkGroup = clip.linkGroup;
        if (keepsLeft) {
          id = c.newIds?.[clip.id] ?? refuse(`no new id for the later part of "${clip.id}"`);
          if (clip.linkGroup !== null) {
            linkGroup = c.newLinkGroups?.[clip.linkGroup] ?? refuse(`no new link group for the later parts of group "${clip.linkGroup}"`);
          }
        }
        const right = subClip(clip, to - clip.start, end - to, { id, keepStart: false, linkGroup });
        out.push(c.ripple ? { ...right, start: from } : right);
      }
    }
    track.clips = out;
  }
  if (!touched) refuse(`nothing to take out between frames ${from} and ${to}`);
}

function rippleDelete(work: WorkingSequence, c: Of<'rippleDelete'>): void {
  const removed = work.linkedSet(c.clipIds, c.linked);
  for (const track of work.tracks) {
    const gone = removed.filter((f) => f.work === track).map((f) => f.clip);
    if (gone.length === 0) continue;
    track.clips = track.clips
      .filter((clip) => !gone.includes(clip))
      .map((clip) => {
        const back = gone.filter((g) => g.start < clip.start).reduce((sum, g) => sum + g.duration, 0);
        return back === 0 ? clip : { ...clip, start: clip.start - back };
      });
  }
  followLinked(work);
}

function split(work: WorkingSequence, c: Of<'split'>): void {
  const set = work.linkedSet([c.clipId], c.linked);
  for (const { clip } of set) {
    if (!(c.frame > clip.start && c.frame < clipEnd(clip))) refuse(`frame ${c.frame} is not inside clip "${clip.id}"`);
    const rightId = c.newIds?.[clip.id] ?? refuse(`no new id for the right part of "${clip.id}"`);
    let group: string | null = null;
    if (clip.linkGroup !== null) {
      if (c.newLinkGroup !== undefined) group = c.newLinkGroup;
      else if (set.length > 1) refuse('a linked split needs newLinkGroup for the right parts');
    }
    const [left, right] = cutAt(clip, c.frame, rightId, group);
    work.replace(clip.id, left);
    work.find(left.id).work.clips.push(right);
  }
}

function trim(work: WorkingSequence, c: Of<'trimIn' | 'trimOut'>): void {
  const frame = wholeFrom('frame', c.frame, 0);
  const set = work.linkedSet([c.clipId], c.linked);
  const named = set[0].clip;
  const change = c.type === 'trimIn' ? frame - named.start : frame - clipEnd(named);
  for (const { clip } of set) {
    const next = c.type === 'trimIn' ? subClip(clip, change, clip.duration - change) : subClip(clip, 0, clip.duration + change);
    if (next.duration < 1) refuse(`clip "${clip.id}" would be shorter than one frame`);
    work.replace(clip.id, next);
  }
}

/** The clip of the same track that starts exactly where this one ends. */
function nextOf(found: Found): Clip | undefined {
  return found.work.clips.find((c) => c.start === clipEnd(found.clip));
}

function previousOf(found: Found): Clip | undefined {
  return found.work.clips.find((c) => clipEnd(c) === found.clip.start);
}

/** The clip, then (unless `linked` is false) its link partners. */
function withPartners(work: WorkingSequence, clip: Clip, linked: boolean | undefined): Clip[] {
  return work.linkedSet([clip.id], linked).map((f) => f.clip);
}

function roll(work: WorkingSequence, c: Of<'roll'>): void {
  const frame = wholeFrom('frame', c.frame, 0);
  const found = work.find(c.clipId);
  const next = nextOf(found) ?? refuse(`no clip starts where "${c.clipId}" ends`);
  const change = frame - clipEnd(found.clip);
  if (found.clip.duration + change < 1 || next.duration - change < 1) refuse('a clip would be shorter than one frame');
  const grow = withPartners(work, found.clip, c.linked);
  const cut = withPartners(work, next, c.linked);
  for (const clip of grow) work.replace(clip.id, growEnd(clip, change));
  for (const clip of cut) work.replace(clip.id, cutStart(clip, change));
}

function slip(work: WorkingSequence, c: Of<'slip'>): void {
  for (const { clip } of work.linkedSet([c.clipId], c.linked)) {
    if (clip.kind === 'compound') {
      if (clip.sourceIn + c.delta < 0) refuse(`clip "${clip.id}" would start before its sequence`);
      work.replace(clip.id, { ...clip, sourceIn: Math.round(clip.sourceIn + c.delta) });
      continue;
    }
    const media = mediaClip(clip);
    if (media.freeze) refuse('a freeze frame has nothing to slip');
    if (media.sourceIn + c.delta < 0) refuse(`clip "${clip.id}" would start before its source`);
    work.replace(clip.id, { ...media, sourceIn: media.sourceIn + c.delta });
  }
}

function slide(work: WorkingSequence, c: Of<'slide'>): void {
  wholeFrom('delta', Math.abs(c.delta), 0);
  const delta = c.delta;
  const found = work.find(c.clipId);
  const previous = previousOf(found);
  const next = nextOf(found);
  const moved = withPartners(work, found.clip, c.linked);
  const grown = previous === undefined ? [] : withPartners(work, previous, c.linked);
  const cut = next === undefined ? [] : withPartners(work, next, c.linked);
  for (const clip of grown) work.replace(clip.id, growEnd(clip, delta));
  for (const clip of cut) work.replace(clip.id, cutStart(clip, delta));
  for (const clip of moved) work.replace(clip.id, { ...clip, start: clip.start + delta });
}

function move(work: WorkingSequence, c: Of<'move'>): void {
  const set = work.linkedSet(c.clipIds, c.linked);
  const named = set.slice(0, c.clipIds.length);
  const shift = c.snap === undefined
    ? c.delta
    : snappedShift(work, named.map((f) => f.clip), new Set(set.map((f) => f.clip.id)), c.delta, c.snap);
  wholeFrom('delta', Math.abs(shift), 0);
  for (const { clip } of set) if (clip.start + shift < 0) refuse(`clip "${clip.id}" would start before the sequence`);
  if (c.toTrackId === undefined) {
    for (const { clip } of set) work.replace(clip.id, { ...clip, start: clip.start + shift });
    return;
  }
  const target = work.track(c.toTrackId);
  if (new Set(named.map((f) => f.work)).size > 1) refuse('clips moved to another track come from one track');
  for (const { clip } of set.slice(named.length)) work.replace(clip.id, { ...clip, start: clip.start + shift });
  for (const { clip } of named) {
    work.remove(clip.id);
    target.clips.push({ ...clip, start: clip.start + shift });
  }
}

function freezeFrame(work: WorkingSequence, c: Of<'freezeFrame'>): void {
  const duration = wholeFrom('duration', c.duration, 1);
  const found = work.find(c.clipId);
  const clip = mediaClip(found.clip);
  if (clip.stream !== 'video') refuse('freeze a video clip, not its audio');
  if (!(c.frame >= clip.start && c.frame < clipEnd(clip))) refuse(`frame ${c.frame} is not inside clip "${clip.id}"`);
  const local = c.frame - clip.start;
  const values: Partial<Record<Property, readonly number[]>> = { ...clip.values };
  for (const property of Object.keys(clip.keyframes) as Property[]) values[property] = propertyAt(clip, property, local);
  const held: MediaClip = {
    ...clip,
    id: c.freezeId,
    start: c.frame,
    duration,
    sourceIn: (subClip(clip, local, 1) as MediaClip).sourceIn,
    speed: 1,
    curve: null,
    reversed: false,
    freeze: true,
    linkGroup: null,
    keyframes: {},
    values: values as PropertyValues,
    markers: [],
    transitionIn: null,
    transitionOut: null,
  };
  const set = work.linkedSet([clip.id], true);
  for (const { clip: part } of set) {
    if (!(c.frame > part.start && c.frame < clipEnd(part))) continue;
    const rightId = c.newIds?.[part.id] ?? refuse(`no new id for the right part of "${part.id}"`);
    const group = part.linkGroup === null ? null : `${part.linkGroup}~${c.freezeId}`;
    const [left, right] = cutAt(part, c.frame, rightId, group);
    work.replace(part.id, left);
    work.find(left.id).work.clips.push(right);
  }
  for (const track of new Set<WorkTrack>(set.map((f) => f.work))) work.shift(track, c.frame, duration);
  found.work.clips.push(held);
  followLinked(work);
}

function mediaClip(clip: Clip): MediaClip {
  if (clip.kind !== 'media') refuse(`clip "${clip.id}" is not a media clip`);
  return clip;
}

/** Retimes a clip in place; with ripple the later clips of its track move by the change in length. */
function retimeOnTrack(work: WorkingSequence, clip: MediaClip, duration: number, changes: Partial<MediaClip>, ripple: boolean): void {
  const { work: track } = work.find(clip.id);
  work.replace(clip.id, retime(clip, duration, changes));
  if (ripple && duration !== clip.duration) {
    const end = clipEnd(clip);
    track.clips = track.clips.map((o) => (o.id !== clip.id && o.start >= end ? { ...o, start: o.start + duration - clip.duration } : o));
  }
}

const EPSILON = 0.000000001;

function setSpeed(work: WorkingSequence, c: Of<'setSpeed'>): void {
  if (!(typeof c.speed === 'number' && c.speed >= 0.1 && c.speed <= 100)) refuse(`speed should be from 0.1 to 100, got ${String(c.speed)}`);
  const ripple = c.ripple === true;
  for (const { clip } of work.linkedSet([c.clipId], c.linked)) {
    const media = mediaClip(clip);
    if (media.freeze) refuse('a freeze frame has no speed');
    const duration = Math.max(1, Math.floor(sourceSpan(media) / c.speed + EPSILON));
    retimeOnTrack(work, media, duration, { speed: c.speed, curve: null }, ripple);
  }
  if (ripple) followLinked(work);
}

function setSpeedCurve(work: WorkingSequence, c: Of<'setSpeedCurve'>): void {
  const set = work.linkedSet([c.clipId], c.linked);
  if (c.shape === null) {
    for (const { clip } of set) {
      const media = mediaClip(clip);
      if (media.curve !== null) work.replace(clip.id, { ...media, curve: null });
    }
    return;
  }
  const problems = checkShape(c.shape);
  if (problems.length > 0) refuse(problems.join('; '));
  const factor = curveMean(curveFromShape(c.shape, 1), 1);
  const ripple = c.ripple === true;
  for (const { clip } of set) {
    const media = mediaClip(clip);
    if (media.freeze) refuse('a freeze frame has no speed');
    const duration = Math.max(1, Math.floor(sourceSpan(media) / factor + EPSILON));
    const curve = curveFromShape(c.shape, duration);
    const curveProblems = checkCurve(curve);
    if (curveProblems.length > 0) refuse(curveProblems.join('; '));
    retimeOnTrack(work, media, duration, { curve, speed: curveMean(curve, duration) }, ripple);
  }
  if (ripple) followLinked(work);
}

function withLane(keyframes: Keyframes, property: Property, lane: Keyframes[Property]): Keyframes {
  const out: Partial<Record<Property, Keyframes[Property]>> = { ...keyframes };
  if (lane === undefined || lane.length === 0) delete out[property];
  else out[property] = lane;
  return out as Keyframes;
}

function editKeyframe(work: WorkingSequence, c: Of<'moveKeyframe' | 'removeKeyframe'>): void {
  const { clip } = work.find(c.clipId);
  const lane = clip.keyframes[c.property] ?? [];
  const keyframe = lane.find((k) => k.frame === c.frame) ?? refuse(`no ${c.property} keyframe at frame ${c.frame}`);
  let next = lane.filter((k) => k !== keyframe);
  if (c.type === 'moveKeyframe') next = putKeyframe(next, { ...keyframe, frame: c.toFrame });
  work.replace(clip.id, { ...clip, keyframes: withLane(clip.keyframes, c.property, next) });
}

const COMMON_CHANGES = [
  'values', 'effects', 'mask', 'transitionIn', 'transitionOut', 'enabled', 'name', 'label', 'flipX', 'flipY', 'blend', 'animations',
];
const KIND_CHANGES: Readonly<Record<Clip['kind'], readonly string[]>> = {
  media: [],
  text: ['text', 'style'],
  caption: ['text', 'preset', 'words', 'size', 'placement', 'style'],
  shape: ['fill'],
  generator: ['scene'],
  compound: [],
  adjustment: [],
};

function updateClip(work: WorkingSequence, c: Of<'updateClip'>): void {
  const { clip } = work.find(c.clipId);
  for (const key of Object.keys(c.changes)) {
    if (!COMMON_CHANGES.includes(key) && !KIND_CHANGES[clip.kind].includes(key)) refuse(`a ${clip.kind} clip has no "${key}" to change`);
  }
  const next = { ...clip, ...c.changes } as Clip;
  if (next.kind === 'generator' && clip.kind === 'generator' && next.scene !== clip.scene) {
    work.replace(clip.id, { ...next, cacheKey: cacheKeyOf(next.scene) });
  } else {
    work.replace(clip.id, next);
  }
}

function editMarkers(work: WorkingSequence, c: Of<'addMarker' | 'removeMarker'>): void {
  const found = c.clipId === null ? null : work.find(c.clipId).clip;
  const markers = found === null ? (work.fields.markers ?? work.old.markers) : found.markers;
  let next;
  if (c.type === 'addMarker') {
    if (markers.some((m) => m.id === c.marker.id)) refuse(`marker "${c.marker.id}" already exists`);
    next = [...markers, c.marker].sort((a, b) => a.frame - b.frame);
  } else {
    if (!markers.some((m) => m.id === c.markerId)) refuse(`no marker "${c.markerId}"`);
    next = markers.filter((m) => m.id !== c.markerId);
  }
  if (found === null) work.fields = { markers: next };
  else work.replace(found.id, { ...found, markers: next });
}
