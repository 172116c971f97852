// Splitting, deleting, and the clip clipboard: copy, cut, paste (over or inserting) and duplicate.

import { clipEnd, newTrack, type Clip, type Sequence, type Track, type TrackKind } from '../document/project';
import type { EditCommand } from '../edit/commands';
import {
  NEEDS_SELECTION, allClips, batchOf, counted, defaultTrackIndex, groupOf, newTrackName, overlapsOn, refused, selectedClips,
  withLinked, type BuildContext, type Built, type Edit, type Refused,
} from './builders';
import type { CopiedClips } from './viewState';

export const SPLIT_NEEDS_PLAYHEAD = 'Put the playhead inside a clip to split it.';
export const COPY_NEEDS_SELECTION = 'Select clips to copy them.';
export const CUT_NEEDS_SELECTION = 'Select clips to cut them.';
export const PASTE_NEEDS_CLIPS = 'Copy or cut clips first: Ctrl+C or Ctrl+X.';
export const DUPLICATE_NEEDS_SELECTION = 'Select a clip to duplicate it.';

export const copiedNote = (n: number) => `Copied ${counted(n, 'clip')}. Ctrl+V pastes at the playhead.`;
export const cutNote = (n: number) => `Cut ${counted(n, 'clip')}. Ctrl+V pastes them at the playhead.`;
export const pastedNote = (n: number, time: string) => `Pasted ${counted(n, 'clip')} at ${time}.`;
export const duplicatedNote = (n: number) => `Duplicated ${counted(n, 'clip')}.`;

/** The split commands for every clip on an unlocked track that strictly contains the frame. */
function splitsAt(ctx: BuildContext, frame: number, only: ((clip: Clip) => boolean) | null, tracks?: ReadonlySet<string>): EditCommand[] {
  const { sequence } = ctx;
  const covered = new Set<string>();
  const commands: EditCommand[] = [];
  for (const { track, clip } of allClips(sequence)) {
    if (track.locked || (tracks !== undefined && !tracks.has(track.id))) continue;
    if (!(clip.start < frame && frame < clipEnd(clip)) || covered.has(clip.id)) continue;
    if (only !== null && !only(clip)) continue;
    const group = groupOf(sequence, clip);
    const newIds: Record<string, string> = {};
    for (const member of group) {
      newIds[member.id] = ctx.newId();
      covered.add(member.id);
    }
    commands.push({
      type: 'split', sequenceId: sequence.id, clipId: clip.id, frame, newIds, linked: true,
      ...(clip.linkGroup === null ? {} : { newLinkGroup: ctx.newId() }),
    });
  }
  return commands;
}

/** Splits at the playhead: the selected clips there when any is selected, else every clip there. */
export function splitAtPlayhead(ctx: BuildContext): Built {
  const frame = Math.round(ctx.playhead);
  const selected = selectedClips(ctx.sequence, ctx.selection).length > 0;
  const commands = splitsAt(ctx, frame, selected ? (clip) => ctx.selection.has(clip.id) : null);
  return batchOf('Split', commands) ?? refused(SPLIT_NEEDS_PLAYHEAD);
}

/** Whether the split at the playhead would cut this clip. */
export function canSplitAt(clip: Clip, frame: number): boolean {
  return clip.start < frame && frame < clipEnd(clip);
}

export function deleteSelection(ctx: BuildContext, closeGap: boolean): Built {
  const ids = selectedClips(ctx.sequence, ctx.selection).map((p) => p.clip.id);
  if (ids.length === 0) return refused(NEEDS_SELECTION);
  return { type: closeGap ? 'rippleDelete' : 'deleteClips', sequenceId: ctx.sequence.id, clipIds: ids, linked: true };
}

/** The selected clips and every clip linked to one of them, or null with nothing selected. */
export function copyClips(sequence: Sequence, selection: ReadonlySet<string>): CopiedClips | null {
  const chosen = selectedClips(sequence, selection);
  if (chosen.length === 0) return null;
  const items = withLinked(sequence, chosen)
    .map(({ track, clip }) => ({ trackId: track.id, trackKind: track.kind, clip }))
    .sort((a, b) => a.clip.start - b.clip.start);
  return {
    items,
    start: Math.min(...items.map((i) => i.clip.start)),
    end: Math.max(...items.map((i) => clipEnd(i.clip))),
  };
}

export interface CopyOutcome {
  readonly clips: CopiedClips;
  readonly message: string;
}

export function copy(ctx: BuildContext): CopyOutcome | Refused {
  const clips = copyClips(ctx.sequence, ctx.selection);
  if (clips === null) return refused(COPY_NEEDS_SELECTION);
  return { clips, message: copiedNote(clips.items.length) };
}

export interface CutOutcome {
  readonly clips: CopiedClips;
  readonly command: EditCommand;
  readonly message: string;
}

export function cut(ctx: BuildContext, ripple: boolean): CutOutcome | Refused {
  const clips = copyClips(ctx.sequence, ctx.selection);
  if (clips === null) return refused(CUT_NEEDS_SELECTION);
  const ids = selectedClips(ctx.sequence, ctx.selection).map((p) => p.clip.id);
  const command: EditCommand = { type: ripple ? 'rippleDelete' : 'deleteClips', sequenceId: ctx.sequence.id, clipIds: ids, linked: true };
  return { clips, command, message: cutNote(clips.items.length) };
}

export interface PasteOptions {
  readonly insert: boolean;
  /** The frame to paste at; the playhead when absent. */
  readonly frame?: number;
  /** The track the first copied track of its kind goes to. */
  readonly trackId?: string;
}

/** Where a new track for pasted clips goes: beside the track they came from, else by kind. */
function newTrackIndex(tracks: readonly Track[], kind: TrackKind, from: string): number {
  const own = tracks.findIndex((t) => t.id === from);
  if (own < 0) return defaultTrackIndex(tracks, kind);
  return kind === 'audio' ? own + 1 : own;
}

function pasteWith(ctx: BuildContext, clips: CopiedClips, at: number, options: PasteOptions, label: string): Edit {
  const { sequence } = ctx;
  const at0 = Math.max(0, Math.round(at));
  const groups = new Map<string, string>();
  const placed = clips.items.map((item) => {
    let linkGroup: string | null = null;
    if (item.clip.linkGroup !== null) {
      linkGroup = groups.get(item.clip.linkGroup) ?? ctx.newId();
      groups.set(item.clip.linkGroup, linkGroup);
    }
    const clip: Clip = { ...item.clip, id: ctx.newId(), start: at0 + (item.clip.start - clips.start), linkGroup };
    return { from: item.trackId, kind: item.trackKind, clip };
  });

  // Pasting onto a track: the copied track of that kind that comes first in the sequence goes there.
  const wanted = new Map<string, string>();
  const target = options.trackId === undefined ? undefined : sequence.tracks.find((t) => t.id === options.trackId);
  if (target !== undefined) {
    const order = (id: string) => {
      const i = sequence.tracks.findIndex((t) => t.id === id);
      return i < 0 ? Infinity : i;
    };
    const sameKind = [...new Set(placed.filter((p) => p.kind === target.kind).map((p) => p.from))].sort((a, b) => order(a) - order(b));
    if (sameKind.length > 0) wanted.set(sameKind[0], target.id);
  }

  const tracks: Track[] = [...sequence.tracks];
  const commands: EditCommand[] = [];
  const destination = new Map<string, string>();
  const used = new Set<string>();
  for (const from of [...new Set(placed.map((p) => p.from))]) {
    const mine = placed.filter((p) => p.from === from);
    const kind = mine[0].kind;
    const candidate = sequence.tracks.find((t) => t.id === (wanted.get(from) ?? from));
    const fits = candidate !== undefined && !candidate.locked && candidate.kind === kind && !used.has(candidate.id) &&
      (options.insert || mine.every((p) => !overlapsOn(candidate, p.clip.start, clipEnd(p.clip))));
    if (fits) {
      destination.set(from, candidate.id);
      used.add(candidate.id);
      continue;
    }
    const track = newTrack(ctx.newId(), kind, newTrackName(tracks, kind));
    const index = newTrackIndex(tracks, kind, from);
    tracks.splice(index, 0, track);
    commands.push({ type: 'addTrack', sequenceId: sequence.id, track, index });
    destination.set(from, track.id);
  }
  if (options.insert) {
    const onto = new Set([...destination.values()].filter((id) => sequence.tracks.some((t) => t.id === id)));
    commands.push(...splitsAt(ctx, at0, null, onto));
  }
  commands.push({
    type: 'insertClips',
    sequenceId: sequence.id,
    clips: placed.map((p) => ({ trackId: destination.get(p.from)!, clip: p.clip })),
    ...(options.insert ? { ripple: true } : {}),
  });
  return { command: batchOf(label, commands)!, select: placed.map((p) => p.clip.id), message: pastedNote(placed.length, ctx.time(at0)) };
}

export function paste(ctx: BuildContext, clips: CopiedClips | null, options: PasteOptions): Edit | Refused {
  if (clips === null || clips.items.length === 0) return refused(PASTE_NEEDS_CLIPS);
  return pasteWith(ctx, clips, options.frame ?? ctx.playhead, options, options.insert ? 'Paste and insert' : 'Paste');
}

/** Pastes a copy of the selection right after it: over what follows when it all fits, else inserted. */
export function duplicate(ctx: BuildContext): Edit | Refused {
  const clips = copyClips(ctx.sequence, ctx.selection);
  if (clips === null) return refused(DUPLICATE_NEEDS_SELECTION);
  const length = clips.end - clips.start;
  const fits = clips.items.every((item) => {
    const track = ctx.sequence.tracks.find((t) => t.id === item.trackId);
    return track !== undefined && !track.locked && !overlapsOn(track, item.clip.start + length, clipEnd(item.clip) + length);
  });
  const edit = pasteWith(ctx, clips, clips.end, { insert: !fits }, 'Duplicate');
  return { ...edit, message: duplicatedNote(clips.items.length) };
}

