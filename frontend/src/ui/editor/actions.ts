// The timeline's action set: each action runs a command builder on the sequence being edited, runs
// what it built through the open project's history, and writes the outcome to the status line.

import type { ClipLabel, TrackKind } from '../../model/document/project';
import type { EditCommand } from '../../model/edit/commands';
import {
  commandOf, counted, findClip, isEdit, isRefused, localFrame, selectedClips, type BuildContext, type Built,
} from '../../model/timeline/builders';
import * as clips from '../../model/timeline/clipBuilders';
import { copy, cut, duplicate, paste, splitAtPlayhead, deleteSelection } from '../../model/timeline/clipboardBuilders';
import * as compound from '../../model/timeline/compoundBuilders';
import { editFailure } from '../../model/timeline/editFailure';
import * as keys from '../../model/timeline/keyframeBuilders';
import * as markers from '../../model/timeline/markerBuilders';
import * as range from '../../model/timeline/rangeBuilders';
import { timecode } from '../../model/timeline/timecode';
import * as tracks from '../../model/timeline/trackBuilders';
import { addTransitionAt } from '../../model/timeline/transitionBuilders';
import type { TimelineViewStore } from '../../model/timeline/viewState';
import type { EditorProject } from '../../services/project/editorProject';
import { newId as randomId } from '../../services/project/ids';

export const COPIED_KEYFRAMES = (n: number) => `Copied ${counted(n, 'keyframe')}.`;
export const PASTE_KEYFRAMES_ON_ONE = 'Select one clip to paste the keyframes on.';
export const RENAME_NEEDS_CHOICE = 'Choose a marker or one clip to rename it: click it, or step to a marker with Shift+Up and Shift+Down.';

export interface TimelineActionDeps {
  readonly view: TimelineViewStore;
  /** The open project, or null. */
  readonly session: () => EditorProject | null;
  readonly newId?: () => string;
}

export type TimelineActionSet = ReturnType<typeof createTimelineActions>;

export function createTimelineActions({ view, session, newId = randomId }: TimelineActionDeps) {
  const state = () => view.getState();
  const note = (text: string) => state().setStatus(text, 'note');
  const refuse = (text: string) => state().setStatus(text, 'refusal');

  const context = (): BuildContext | null => {
    const open = session();
    if (open === null) return null;
    const sequence = open.sequence;
    const rate = sequence.fps.numerator / sequence.fps.denominator;
    const v = state();
    return { project: open.project, sequence, selection: v.selection, playhead: v.playhead, newId, time: (frame) => timecode(frame, rate) };
  };

  /** Runs one command through the history; a refusal goes to the status line. */
  const execute = (command: EditCommand): boolean => {
    const open = session();
    if (open === null) return false;
    try {
      open.history.execute(command);
    } catch (error) {
      refuse(editFailure(error));
      return false;
    }
    return true;
  };

  /** Runs what a builder gave: a refusal is shown, a command runs, its note and selection follow. */
  const run = (built: Built | undefined): boolean => {
    if (built === null || built === undefined) return false;
    if (isRefused(built)) {
      refuse(built.refusal);
      return false;
    }
    const command = commandOf(built)!;
    if (!execute(command)) return false;
    const edit = isEdit(built) ? built : null;
    if (edit?.select !== undefined) state().select(edit.select);
    if (edit?.message !== undefined) note(edit.message);
    else state().setStatus(null);
    return true;
  };

  /** Runs a builder on the current context; nothing without an open project. */
  const build = (make: (ctx: BuildContext) => Built): boolean => {
    const ctx = context();
    return ctx === null ? false : run(make(ctx));
  };

  const markerOutcome = (outcome: markers.MarkerOutcome | { refusal: string }) => {
    if ('refusal' in outcome) return refuse(outcome.refusal);
    if (outcome.command !== null && !execute(outcome.command)) return;
    state().chooseMarker(outcome.chosen);
    note(outcome.message);
  };

  const chooseMarker = (ref: markers.MarkerRef) => {
    const ctx = context();
    const entry = ctx === null ? null : markers.findMarker(ctx.sequence, ref);
    if (ctx === null || entry === null) return;
    state().setPlayhead(entry.frame);
    state().chooseMarker(ref);
    note(markers.chosenMarkerNote(entry, ctx.time(entry.frame)));
  };

  return {
    run,
    context,
    split: () => build(splitAtPlayhead),
    deleteSelection: (closeGap = state().ripple) => build((ctx) => deleteSelection(ctx, closeGap)),

    copy: () => {
      const ctx = context();
      if (ctx === null) return;
      const outcome = copy(ctx);
      if (isRefused(outcome)) return refuse(outcome.refusal);
      state().setClips(outcome.clips);
      note(outcome.message);
    },
    cut: () => {
      const ctx = context();
      if (ctx === null) return;
      const outcome = cut(ctx, state().ripple);
      if (isRefused(outcome)) return refuse(outcome.refusal);
      if (!execute(outcome.command)) return;
      state().setClips(outcome.clips);
      note(outcome.message);
    },
    paste: (insert: boolean, frame?: number, trackId?: string) =>
      build((ctx) => paste(ctx, state().clips, { insert, ...(frame === undefined ? {} : { frame }), ...(trackId === undefined ? {} : { trackId }) })),
    duplicate: () => build(duplicate),

    /** Copies the keyframes at one frame of a clip (the chosen keyframe's), or all of them. */
    copyKeyframes: (clipId: string, frame?: number) => {
      const ctx = context();
      const clip = ctx === null ? undefined : findClip(ctx.sequence, clipId)?.clip;
      if (clip === undefined) return;
      const board = frame === undefined ? keys.copyKeyframesFrom(clip) : keys.copyKeyframesFrom(clip, frame, frame);
      if (board === null) return refuse(keys.NO_KEYFRAMES_TO_COPY);
      state().setClipboard(board);
      const n = keys.clipboardCount(board);
      note(frame === undefined ? keys.copiedKeyframesNote(n) : COPIED_KEYFRAMES(n));
    },
    pasteKeyframes: (needsOne = keys.PASTE_KEYFRAMES_NEEDS_ONE) => {
      const ctx = context();
      if (ctx === null) return;
      const { clipboard, clips: copied } = state();
      const first = copied?.items[0]?.clip;
      const board = clipboard ?? (first === undefined ? null : keys.copyKeyframesFrom(first));
      if (board === null) return refuse(keys.NO_KEYFRAMES_TO_PASTE);
      const chosen = selectedClips(ctx.sequence, ctx.selection);
      if (chosen.length !== 1) return refuse(needsOne);
      const clip = chosen[0].clip;
      const at = localFrame(clip, ctx.playhead);
      if (execute(keys.pasteKeyframesAt(ctx.sequence.id, clip, board, at))) {
        note(keys.pastedKeyframesNote(keys.clipboardCount(board), ctx.time(clip.start + at)));
      }
    },

    selectAll: (trackId?: string) => {
      const ctx = context();
      if (ctx !== null) state().select(range.selectAll(ctx.sequence, trackId));
    },
    selectFrom: (frame: number, trackId?: string) => {
      const ctx = context();
      if (ctx === null) return;
      const chosen = range.selectFrom(ctx.sequence, frame, trackId);
      state().select(chosen);
      note(range.selectedFromNote(chosen.length, ctx.time(frame)));
    },
    invert: () => {
      const ctx = context();
      if (ctx !== null) state().select(range.invertSelection(ctx.sequence, ctx.selection));
    },

    renameClip: (clipId: string, name: string) => build((ctx) => clips.renameClip(ctx, clipId, name)),
    label: (label: ClipLabel | null) => build((ctx) => clips.labelClips(ctx, label)),
    toggleEnabled: () => build(clips.toggleEnabled),
    flip: (axis: 'x' | 'y') => build((ctx) => clips.flipClips(ctx, axis)),
    rotate: (angle: 90 | -90) => build((ctx) => clips.rotateClips(ctx, angle)),
    volume: (gain: number) => build((ctx) => clips.setVolume(ctx, gain)),
    speed: (clipId: string, speed: number) => build((ctx) => clips.setSpeed(ctx, clipId, speed)),
    reverse: (clipId: string) => build((ctx) => clips.reverseClip(ctx, clipId)),
    freeze: (clipId: string) => build((ctx) => clips.freezeFrame(ctx, clipId)),
    unlink: () => build(clips.unlinkClips),
    link: () => build(clips.linkClips),
    transition: (clipId: string, type: string, frame: number) => build((ctx) => addTransitionAt(ctx, clipId, type, frame)),

    makeCompound: () => build(compound.makeCompound),
    breakApart: (clipId?: string) => build((ctx) => compound.breakApart(ctx, clipId)),
    makeUnique: (clipId?: string) => build((ctx) => compound.makeUnique(ctx, clipId)),
    openCompound: (clipId?: string) => {
      const ctx = context();
      const open = session();
      if (ctx === null || open === null) return;
      const target = compound.openTarget(ctx, clipId);
      if ('refusal' in target) return refuse(target.refusal);
      const v = state();
      v.setPending(null);
      v.clearSelection();
      v.chooseMarker(null);
      v.setInPoint(null);
      v.setOutPoint(null);
      open.openCompound({ sequenceId: target.sequenceId, clipId: target.clipId });
      state().setPlayhead(target.playhead);
      note(compound.EDITING_INSIDE);
    },
    /** Closes the opened compound clips down to a level (one up by default), mapping the playhead out. */
    goBack: (level?: number) => {
      const open = session();
      if (open === null) return;
      const opened = open.opened;
      const to = Math.max(0, level ?? opened.length - 1);
      if (to >= opened.length) return;
      let playhead = state().playhead;
      for (let i = opened.length - 1; i >= to; i -= 1) {
        const parentId = i === 0 ? open.mainSequence.id : opened[i - 1].sequenceId;
        const parent = open.project.sequences.find((s) => s.id === parentId);
        const clip = parent === undefined ? null : findClip(parent, opened[i].clipId)?.clip ?? null;
        if (clip !== null) playhead = compound.frameOutside(clip, playhead);
      }
      state().setPending(null);
      open.closeTo(to);
      state().setPlayhead(playhead);
      state().select([opened[to].clipId]);
      state().setStatus(null);
    },

    addTrack: (kind: TrackKind, besideId: string | null, below: boolean) => build((ctx) => tracks.addTrack(ctx, kind, besideId, below)),
    moveTrack: (trackId: string, step: 1 | -1) => build((ctx) => tracks.moveTrack(ctx, trackId, step)),
    placeTrack: (trackId: string, index: number) => build((ctx) => tracks.placeTrack(ctx, trackId, index)),
    renameTrack: (trackId: string, name: string) => build((ctx) => tracks.renameTrack(ctx, trackId, name)),
    deleteTrack: (trackId: string) => build((ctx) => tracks.deleteTrack(ctx, trackId)),
    toggleTrack: (trackId: string, flag: tracks.TrackFlag) => build((ctx) => tracks.toggleTrack(ctx, trackId, flag)),

    setIn: (frame?: number) => {
      const ctx = context();
      if (ctx === null) return;
      const at = Math.max(0, Math.round(frame ?? ctx.playhead));
      state().setInPoint(at);
      note(range.inPointNote(ctx.time(at)));
    },
    setOut: (frame?: number) => {
      const ctx = context();
      if (ctx === null) return;
      const at = Math.max(0, Math.round(frame ?? ctx.playhead));
      state().setOutPoint(at);
      note(range.outPointNote(ctx.time(at)));
    },
    clearInOut: () => {
      state().setInPoint(null);
      state().setOutPoint(null);
      note(range.IN_OUT_CLEARED);
    },
    goTo: (point: 'in' | 'out') => {
      const at = point === 'in' ? state().inPoint : state().outPoint;
      if (at === null) return refuse(point === 'in' ? range.NO_IN_POINT : range.NO_OUT_POINT);
      state().setPlayhead(at);
    },
    removeRange: (extract: boolean) => {
      const ctx = context();
      if (ctx === null) return;
      const { inPoint, outPoint } = state();
      if (run(range.removeRange(ctx, inPoint, outPoint, extract)) && extract) state().setOutPoint(null);
    },

    addMarker: (onClip: boolean) => {
      const ctx = context();
      if (ctx !== null) markerOutcome(markers.addMarker(ctx, onClip));
    },
    chooseMarker,
    stepMarker: (step: 1 | -1) => {
      const ctx = context();
      if (ctx === null) return;
      const found = markers.stepMarker(ctx.sequence, ctx.playhead, step);
      if ('refusal' in found) return refuse(found.refusal);
      chooseMarker(found);
    },
    editMarker: (ref: markers.MarkerRef, changes: { label?: string; colour?: string }) =>
      build((ctx) => markers.editMarker(ctx, ref, changes)),
    deleteMarker: (ref: markers.MarkerRef) => {
      if (build((ctx) => markers.deleteMarker(ctx, ref))) state().chooseMarker(null);
    },

    /** Delete: the chosen keyframe's keyframes, else the chosen marker, else the selected clips. */
    deleteChosen: (closeGap: boolean) => {
      const ctx = context();
      if (ctx === null) return;
      const { keyframe, marker } = state();
      const clip = keyframe === null ? undefined : findClip(ctx.sequence, keyframe.clipId)?.clip;
      if (keyframe !== null && clip !== undefined) {
        if (run(keys.removeKeyframesAt(ctx.sequence.id, clip, keyframe.frame))) state().selectKeyframe(null);
        return;
      }
      if (marker !== null) {
        if (build((c) => markers.deleteMarker(c, marker))) state().chooseMarker(null);
        return;
      }
      run(deleteSelection(ctx, closeGap || state().ripple));
    },

    undo: () => {
      const open = session();
      if (open !== null && open.history.undo()) state().setStatus(null);
    },
    redo: () => {
      const open = session();
      if (open !== null && open.history.redo()) state().setStatus(null);
    },
  };
}
