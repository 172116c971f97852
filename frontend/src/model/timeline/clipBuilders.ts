// Changes over the selected clips (name, label, on or off, flip, rotate, volume) and the commands of
// one clip (speed, reverse, freeze frame, link and unlink).

import { clipEnd, type Clip, type ClipLabel } from '../document/project';
import type { EditCommand } from '../edit/commands';
import {
  NEEDS_SELECTION, batchOf, findClip, groupOf, isSound, localFrame, refused, selectedClips, withLinked,
  type BuildContext, type Built, type Refused,
} from './builders';
import { setValue } from './keyframeBuilders';

export const NAME_LIMIT = 80;

export const SWITCHED_ON = 'Switched on.';
export const SWITCHED_OFF = 'Switched off: it stays on the timeline, but is neither drawn nor heard. Shift+E switches it on.';
export const SPEED_ONLY_MEDIA = 'Only video and sound have a speed.';
export const SPEED_NOT_FROZEN = 'A freeze frame has no speed.';
export const SPEED_RANGE = 'A speed goes from 0.1× to 100×.';
export const REVERSE_ONLY_MEDIA = 'Only video and sound play backwards.';
export const REVERSE_NOT_FROZEN = 'A freeze frame cannot play backwards.';
export const FREEZE_ONLY_VIDEO = "Freeze a video's picture: choose a video clip.";
export const FREEZE_NEEDS_PLAYHEAD = 'Put the playhead on the clip to freeze the frame there.';
export const NOT_LINKED = 'Those clips are not linked to any other.';
export const LINK_NEEDS_TWO = 'Select two clips or more to link them.';
export const LINK_NEEDS_MATCH = 'Only clips that start and end together link: trim them to match first.';
export const UNLINKED = 'Unlinked: each clip moves on its own.';
export const LINKED = 'Linked: they move as one.';
export const CLIP_GONE = 'That clip is no longer on the timeline.';

export const speedNote = (speed: number) => `Speed ${speed}×.`;
export const heldNote = (time: string) => `Held the frame at ${time} for 3 seconds.`;
export const volumeNote = (gain: number) => `Volume ${gainText(gain)}.`;

/** A gain as the timeline shows it: "Silent", "0.0 dB", "+3.5 dB", "−6.0 dB". */
export function gainText(gain: number): string {
  if (gain <= 0) return 'Silent';
  const db = 20 * Math.log10(gain);
  const shown = Math.abs(db).toFixed(1);
  if (shown === '0.0') return '0.0 dB';
  return `${db > 0 ? '+' : '−'}${shown} dB`;
}

/** The clips an action over the selection works on, or the refusal when none is selected. */
function selection(ctx: BuildContext): Clip[] | Refused {
  const clips = selectedClips(ctx.sequence, ctx.selection).map((p) => p.clip);
  return clips.length === 0 ? refused(NEEDS_SELECTION) : clips;
}

const update = (ctx: BuildContext, clip: Clip, changes: Record<string, unknown>): EditCommand =>
  ({ type: 'updateClip', sequenceId: ctx.sequence.id, clipId: clip.id, changes });

/** A clip's name: trimmed, at most 80 characters, null when empty. */
export function cleanName(name: string, limit = NAME_LIMIT): string {
  return [...name.trim()].slice(0, limit).join('').trim();
}

export function renameClip(ctx: BuildContext, clipId: string, name: string): Built {
  const found = findClip(ctx.sequence, clipId);
  if (found === null) return refused(CLIP_GONE);
  const cleaned = cleanName(name);
  const next = cleaned === '' ? null : cleaned;
  if (next === found.clip.name) return null;
  return update(ctx, found.clip, { name: next });
}

export function labelClips(ctx: BuildContext, label: ClipLabel | null): Built {
  const clips = selection(ctx);
  if (!Array.isArray(clips)) return clips;
  const commands = clips.filter((c) => c.label !== label).map((c) => update(ctx, c, { label }));
  return batchOf(label === null ? 'Remove labels' : 'Label clips', commands);
}

/** Whether the selection (with its linked clips) is all switched off. */
export function allOff(ctx: BuildContext): boolean {
  const clips = withLinked(ctx.sequence, selectedClips(ctx.sequence, ctx.selection));
  return clips.length > 0 && clips.every((p) => !p.clip.enabled);
}

export function toggleEnabled(ctx: BuildContext): Built {
  const chosen = selectedClips(ctx.sequence, ctx.selection);
  if (chosen.length === 0) return refused(NEEDS_SELECTION);
  const clips = withLinked(ctx.sequence, chosen).map((p) => p.clip);
  const on = clips.every((c) => !c.enabled);
  const command = batchOf(on ? 'Switch on' : 'Switch off', clips.filter((c) => c.enabled !== on).map((c) => update(ctx, c, { enabled: on })));
  return command === null ? null : { command, message: on ? SWITCHED_ON : SWITCHED_OFF };
}

export function flipClips(ctx: BuildContext, axis: 'x' | 'y'): Built {
  const clips = selection(ctx);
  if (!Array.isArray(clips)) return clips;
  const key = axis === 'x' ? 'flipX' : 'flipY';
  const commands = clips.filter((c) => !isSound(c)).map((c) => update(ctx, c, { [key]: !c[key] }));
  return batchOf(axis === 'x' ? 'Flip horizontally' : 'Flip vertically', commands);
}

export function rotateClips(ctx: BuildContext, angle: 90 | -90): Built {
  const clips = selection(ctx);
  if (!Array.isArray(clips)) return clips;
  const sequenceId = ctx.sequence.id;
  const commands: EditCommand[] = [];
  for (const clip of clips.filter((c) => !isSound(c))) {
    const lane = clip.keyframes.rotation ?? [];
    if (lane.length > 0) {
      for (const k of lane) {
        commands.push({ type: 'addKeyframe', sequenceId, clipId: clip.id, property: 'rotation', keyframe: { ...k, value: [k.value[0] + angle] } });
      }
    } else {
      const now = setValue(sequenceId, clip, 'rotation', 0, [(clip.values.rotation?.[0] ?? 0) + angle]);
      if (now !== null) commands.push(now);
    }
  }
  return batchOf(angle > 0 ? 'Rotate right' : 'Rotate left', commands);
}

export function setVolume(ctx: BuildContext, gain: number): Built {
  const clips = selection(ctx);
  if (!Array.isArray(clips)) return clips;
  const commands = clips
    .filter(isSound)
    .map((c) => setValue(ctx.sequence.id, c, 'volume', localFrame(c, ctx.playhead), [gain]))
    .filter((c): c is EditCommand => c !== null);
  const command = batchOf('Set volume', commands);
  return command === null ? null : { command, message: volumeNote(gain) };
}

function oneClip(ctx: BuildContext, clipId: string): Clip | Refused {
  return findClip(ctx.sequence, clipId)?.clip ?? refused(CLIP_GONE);
}

export function setSpeed(ctx: BuildContext, clipId: string, speed: number): Built {
  const clip = oneClip(ctx, clipId);
  if ('refusal' in clip) return clip;
  if (clip.kind !== 'media') return refused(SPEED_ONLY_MEDIA);
  if (clip.freeze) return refused(SPEED_NOT_FROZEN);
  if (!Number.isFinite(speed) || speed < 0.1 || speed > 100) return refused(SPEED_RANGE);
  if (clip.speed === speed && clip.curve === null) return null;
  return {
    command: { type: 'setSpeed', sequenceId: ctx.sequence.id, clipId, speed, ripple: true, linked: true },
    message: speedNote(speed),
  };
}

export function reverseClip(ctx: BuildContext, clipId: string): Built {
  const clip = oneClip(ctx, clipId);
  if ('refusal' in clip) return clip;
  if (clip.kind !== 'media') return refused(REVERSE_ONLY_MEDIA);
  if (clip.freeze) return refused(REVERSE_NOT_FROZEN);
  return { type: 'reverse', sequenceId: ctx.sequence.id, clipId, linked: true };
}

export function freezeFrame(ctx: BuildContext, clipId: string): Built {
  const clip = oneClip(ctx, clipId);
  if ('refusal' in clip) return clip;
  if (clip.kind !== 'media' || clip.stream !== 'video') return refused(FREEZE_ONLY_VIDEO);
  const frame = Math.round(ctx.playhead);
  if (frame < clip.start || frame >= clipEnd(clip)) return refused(FREEZE_NEEDS_PLAYHEAD);
  const newIds: Record<string, string> = {};
  for (const member of groupOf(ctx.sequence, clip)) {
    if (member.start < frame && frame < clipEnd(member)) newIds[member.id] = ctx.newId();
  }
  return {
    command: {
      type: 'freezeFrame', sequenceId: ctx.sequence.id, clipId, frame,
      duration: Math.max(1, Math.round((3 * ctx.sequence.fps.numerator) / ctx.sequence.fps.denominator)), freezeId: ctx.newId(), newIds,
    },
    message: heldNote(ctx.time(frame)),
  };
}

export function unlinkClips(ctx: BuildContext): Built {
  const clips = withLinked(ctx.sequence, selectedClips(ctx.sequence, ctx.selection)).filter((p) => p.clip.linkGroup !== null);
  if (clips.length === 0) return refused(NOT_LINKED);
  return {
    command: { type: 'linkClips', sequenceId: ctx.sequence.id, clipIds: clips.map((p) => p.clip.id), linkGroup: null },
    message: UNLINKED,
  };
}

export function linkClips(ctx: BuildContext): Built {
  const clips = selectedClips(ctx.sequence, ctx.selection).map((p) => p.clip);
  if (clips.length < 2) return refused(LINK_NEEDS_TWO);
  const [first] = clips;
  if (clips.some((c) => c.start !== first.start || c.duration !== first.duration)) return refused(LINK_NEEDS_MATCH);
  if (first.linkGroup !== null && clips.every((c) => c.linkGroup === first.linkGroup)) return null;
  return {
    command: { type: 'linkClips', sequenceId: ctx.sequence.id, clipIds: clips.map((c) => c.id), linkGroup: ctx.newId() },
    message: LINKED,
  };
}

