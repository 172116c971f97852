import { describe, expect, it } from 'vitest';
import { newMediaClip, newSequence, newTrack, type ProjectDocument } from '../document/project';
import { applyEdit } from '../edit/applyEdit';
import { clipOf, editProject, layout } from '../edit/fixtures/editProject';
import { commandOf, isRefused, newTrackName, type BuildContext, type Built } from './builders';
import { copyClips, cut, deleteSelection, duplicate, paste, splitAtPlayhead } from './clipboardBuilders';
import * as clip from './clipBuilders';
import * as compound from './compoundBuilders';
import * as keyframes from './keyframeBuilders';
import * as markers from './markerBuilders';
import { removeRange } from './rangeBuilders';
import * as tracks from './trackBuilders';
import { addTransitionAt } from './transitionBuilders';

function context(over: Partial<Omit<BuildContext, 'selection'>> & { selection?: string[] } = {}): BuildContext {
  let n = 0;
  const project = over.project ?? editProject();
  return {
    sequence: project.sequences[0],
    playhead: 0,
    newId: () => `n${(n += 1)}`,
    time: (frame) => `@${frame}`,
    ...over,
    project,
    selection: new Set(over.selection ?? []),
  };
}

/** The document after the built command, through the same checks the history makes. */
function after(ctx: BuildContext, built: Built): ProjectDocument {
  const command = commandOf(built);
  if (command === null) throw new Error(`nothing to run: ${JSON.stringify(built)}`);
  return applyEdit(ctx.project, command).project;
}

const ids = (doc: ProjectDocument, trackId: string) => layout(doc, trackId).map(([id]) => id);

describe('builders refuse with their sentences', () => {
  const emptyInner = (): ProjectDocument => ({ ...editProject(), sequences: [editProject().sequences[0]] });
  const rows: [string, () => Built | { refusal: string } | object, string][] = [
    ['split with the playhead in no clip', () => splitAtPlayhead(context({ playhead: 170 })), 'Put the playhead inside a clip to split it.'],
    ['split on a locked track only', () => splitAtPlayhead(context({ playhead: 510 })), 'Put the playhead inside a clip to split it.'],
    ['delete with nothing selected', () => deleteSelection(context(), false), 'Select a clip first: click it, or drag across the lanes.'],
    ['cut with nothing selected', () => cut(context(), false), 'Select clips to cut them.'],
    ['paste with nothing copied', () => paste(context(), null, { insert: false }), 'Copy or cut clips first: Ctrl+C or Ctrl+X.'],
    ['duplicate with nothing selected', () => duplicate(context()), 'Select a clip to duplicate it.'],
    ['a title has no speed', () => clip.setSpeed(context(), 'txt', 2), 'Only video and sound have a speed.'],
    ['a speed past 100', () => clip.setSpeed(context(), 'a', 200), 'A speed goes from 0.1× to 100×.'],
    ['a title does not play backwards', () => clip.reverseClip(context(), 'txt'), 'Only video and sound play backwards.'],
    ['a sound does not freeze', () => clip.freezeFrame(context({ playhead: 10 }), 'as'), "Freeze a video's picture: choose a video clip."],
    ['freezing with the playhead off the clip', () => clip.freezeFrame(context({ playhead: 10 }), 'b'), 'Put the playhead on the clip to freeze the frame there.'],
    ['unlinking a clip without a group', () => clip.unlinkClips(context({ selection: ['p'] })), 'Those clips are not linked to any other.'],
    ['linking one clip', () => clip.linkClips(context({ selection: ['p'] })), 'Select two clips or more to link them.'],
    ['linking clips of different spans', () => clip.linkClips(context({ selection: ['a', 'b'] })), 'Only clips that start and end together link: trim them to match first.'],
    ['grouping nothing', () => compound.makeCompound(context()), 'Select the clips to group first.'],
    ['grouping without a video track', () => compound.makeCompound(context({ selection: ['txt'] })),
      'A compound clip goes on a video track: select a video, a picture or a shape with the rest.'],
    ['grouping a clip of a locked track', () => compound.makeCompound(context({ selection: ['a', 'l'] })),
      'One of those clips is on a locked track. Unlock it to group them.'],
    ['breaking apart a media clip', () => compound.breakApart(context({ selection: ['a'] })), 'Only a compound clip breaks apart.'],
    ['breaking apart two clips', () => compound.breakApart(context({ selection: ['a', 'cc'] })), 'Select one compound clip to break it apart.'],
    ['opening a compound whose sequence is gone', () => compound.openTarget(context({ project: emptyInner(), selection: ['cc'] })),
      "That compound clip's sequence is missing."],
    ['deleting a locked track', () => tracks.deleteTrack(context(), 'lk'), 'That track is locked. Unlock it to delete it.'],
    ['lifting without an out point', () => removeRange(context(), 10, null, false), 'Set an in point (I) and an out point (O) first.'],
    ['extracting with the points the wrong way round', () => removeRange(context(), 50, 10, true), 'Set an in point before the out point first (I and O).'],
    ['a clip marker with nothing selected', () => markers.addMarker(context(), true), 'Select a clip to put a marker on it.'],
    ['a clip marker with the playhead off the clip', () => markers.addMarker(context({ selection: ['b'], playhead: 10 }), true),
      'Put the playhead on the selected clip to mark it.'],
    ['no marker before the playhead', () => markers.stepMarker(context().sequence, 0, -1), 'No marker before the playhead.'],
    ['no marker after the last', () => markers.stepMarker(context().sequence, 400, 1), 'No marker after the playhead.'],
    ['a transition on a sound clip', () => addTransitionAt(context(), 'as', 'fade', 5), 'Transitions go between pictures: choose a video, text or caption clip.'],
    ['a transition on a clip that is gone', () => addTransitionAt(context(), 'zz', 'fade', 5), 'That clip is no longer on the timeline.'],
  ];
  it.each(rows)('%s', (_name, build, sentence) => {
    const built = build() as Built;
    expect(isRefused(built)).toBe(true);
    expect(built).toEqual({ refusal: sentence });
  });
});

describe('split and delete', () => {
  it('splits every clip under the playhead, a linked pair with one new group for its right parts', () => {
    const ctx = context({ playhead: 40 });
    const built = splitAtPlayhead(ctx);
    expect(commandOf(built)).toMatchObject({ type: 'batch', label: 'Split' });
    const doc = after(ctx, built);
    expect(layout(doc, 'v1').slice(0, 2)).toEqual([['a', 0, 40], ['n1', 40, 60]]);
    expect(layout(doc, 'a1').slice(0, 2)).toEqual([['as', 0, 40], ['n2', 40, 60]]);
    expect(layout(doc, 't1')).toEqual([['txt', 0, 40], ['n4', 40, 20]]);
    expect([clipOf(doc, 'n1').linkGroup, clipOf(doc, 'n2').linkGroup]).toEqual(['n3', 'n3']);
  });

  it('splits only the selected clips when any is selected', () => {
    const ctx = context({ playhead: 40, selection: ['txt'] });
    const doc = after(ctx, splitAtPlayhead(ctx));
    expect(layout(doc, 't1')).toHaveLength(2);
    expect(layout(doc, 'v1')[0]).toEqual(['a', 0, 100]);
  });

  it('deletes with linked clips, closing the gap when asked', () => {
    const ctx = context({ selection: ['a'] });
    expect(ids(after(ctx, deleteSelection(ctx, false)), 'a1')).toEqual(['bs']);
    expect(layout(after(ctx, deleteSelection(ctx, true)), 'v1')[0]).toEqual(['b', 0, 50]);
  });
});

describe('copy, cut, paste and duplicate', () => {
  it('copies the selection with its linked clips, sorted by start', () => {
    const copied = copyClips(context().sequence, new Set(['b']));
    expect(copied).toMatchObject({ start: 100, end: 150 });
    expect(copied!.items.map((i) => [i.trackId, i.clip.id])).toEqual([['v1', 'b'], ['a1', 'bs']]);
  });

  it('cuts: the command deletes and the note counts the linked clips', () => {
    const outcome = cut(context({ selection: ['a'] }), true);
    expect(outcome).toMatchObject({ command: { type: 'rippleDelete', clipIds: ['a'] }, message: 'Cut 2 clips. Ctrl+V pastes them at the playhead.' });
  });

  it('pastes onto the tracks they came from, with a new shared link group, and selects them', () => {
    const ctx = context({ playhead: 400 });
    const built = paste(ctx, copyClips(ctx.sequence, new Set(['b'])), { insert: false });
    const doc = after(ctx, built);
    expect(layout(doc, 'v1').at(-1)).toEqual(['n2', 400, 50]);
    expect(layout(doc, 'a1').at(-1)).toEqual(['n3', 400, 50]);
    expect([clipOf(doc, 'n2').linkGroup, clipOf(doc, 'n3').linkGroup]).toEqual(['n1', 'n1']);
    expect(built).toMatchObject({ select: ['n2', 'n3'], message: 'Pasted 2 clips at @400.' });
  });

  it('pastes over clips onto new tracks named with the next free number, video at its place, sound below its own', () => {
    const ctx = context({ playhead: 0 });
    const doc = after(ctx, paste(ctx, copyClips(ctx.sequence, new Set(['b'])), { insert: false }));
    const names = doc.sequences[0].tracks.map((t) => t.name);
    expect(names).toEqual(['Video 4', 'V1', 'A1', 'Audio 2', 'T1', '', 'V2']);
    expect(doc.sequences[0].tracks[0].clips.map((c) => [c.start, c.duration])).toEqual([[0, 50]]);
  });

  it('pastes and inserts: clips under the paste frame are split and what follows moves later', () => {
    const ctx = context({ playhead: 40 });
    const built = paste(ctx, copyClips(ctx.sequence, new Set(['b'])), { insert: true });
    expect(commandOf(built)).toMatchObject({ type: 'batch', label: 'Paste and insert' });
    const doc = after(ctx, built);
    expect(layout(doc, 'v1').map(([, s, d]) => [s, d])).toEqual([[0, 40], [40, 50], [90, 60], [150, 50], [250, 50], [350, 40]]);
    expect(layout(doc, 'a1').map(([, s, d]) => [s, d])).toEqual([[0, 40], [40, 50], [90, 60], [150, 50]]);
  });

  it('pastes onto a chosen track: the first copied track of its kind goes there', () => {
    const ctx = context({ playhead: 400 });
    const doc = after(ctx, paste(ctx, copyClips(ctx.sequence, new Set(['a'])), { insert: false, trackId: 'v2' }));
    expect(layout(doc, 'v2')).toEqual([['n2', 400, 100]]);
    expect(layout(doc, 'a1').at(-1)).toEqual(['n3', 400, 100]);
  });

  it('duplicates right after the selection over free space, else inserting', () => {
    const over = context({ selection: ['b'] });
    const built = duplicate(over);
    expect(commandOf(built)).toMatchObject({ type: 'insertClips' });
    expect(commandOf(built)).not.toHaveProperty('ripple');
    expect(layout(after(over, built), 'v1')[2]).toEqual(['n2', 150, 50]);
    expect(built).toMatchObject({ message: 'Duplicated 2 clips.' });

    const inserted = context({ selection: ['a'] });
    const built2 = duplicate(inserted);
    expect(commandOf(built2)).toMatchObject({ type: 'insertClips', ripple: true });
    const doc = after(inserted, built2);
    expect(layout(doc, 'v1').slice(0, 3)).toEqual([['a', 0, 100], ['n2', 100, 100], ['b', 200, 50]]);
    expect(layout(doc, 'a1')).toEqual([['as', 0, 100], ['n3', 100, 100], ['bs', 200, 50]]);
  });
});

describe('clip changes over the selection', () => {
  it('switches off with linked clips, then back on when all are off', () => {
    const ctx = context({ selection: ['a'] });
    const off = clip.toggleEnabled(ctx);
    expect(off).toMatchObject({ message: clip.SWITCHED_OFF, command: { label: 'Switch off' } });
    const doc = after(ctx, off);
    expect([clipOf(doc, 'a').enabled, clipOf(doc, 'as').enabled]).toEqual([false, false]);
    const on = clip.toggleEnabled({ ...ctx, project: doc, sequence: doc.sequences[0] });
    expect(on).toMatchObject({ message: 'Switched on.' });
  });

  it('flips and rotates pictures only, rotating keyframes when there are some', () => {
    const ctx = context({ selection: ['a', 'as'] });
    const flipped = clip.flipClips(ctx, 'x');
    expect(commandOf(flipped)).toMatchObject({ type: 'updateClip', clipId: 'a', changes: { flipX: true } });
    expect((clipOf(after(ctx, clip.rotateClips(ctx, 90)), 'a')).values.rotation).toEqual([90]);

    const base = editProject();
    const a = base.sequences[0].tracks[0].clips[0];
    const turned = { ...a, keyframes: { rotation: [{ frame: 0, value: [10], easing: { type: 'linear' as const } }, { frame: 50, value: [20], easing: { type: 'hold' as const } }] } };
    const project = { ...base, sequences: [{ ...base.sequences[0], tracks: [{ ...base.sequences[0].tracks[0], clips: [turned, ...base.sequences[0].tracks[0].clips.slice(1)] }, ...base.sequences[0].tracks.slice(1)] }, base.sequences[1]] };
    const kctx = context({ project, selection: ['a'] });
    const built = clip.rotateClips(kctx, -90);
    expect(commandOf(built)).toMatchObject({ type: 'batch', label: 'Rotate left' });
    expect(clipOf(after(kctx, built), 'a').keyframes.rotation!.map((k) => k.value[0])).toEqual([-80, -70]);
  });

  it('labels clips whose label differs, and sets the volume of sound clips at the playhead', () => {
    const ctx = context({ selection: ['a', 'as'], playhead: 10 });
    expect(commandOf(clip.labelClips(ctx, 'red'))).toMatchObject({ type: 'batch', label: 'Label clips' });
    const built = clip.setVolume(ctx, 0.5);
    expect(built).toMatchObject({ message: 'Volume −6.0 dB.', command: { type: 'updateClip', clipId: 'as' } });
    expect(clipOf(after(ctx, built), 'as').values.volume).toEqual([0.5]);
  });

  it('renames: trimmed, at most 80 characters, empty as no name, nothing when unchanged', () => {
    const ctx = context();
    expect(commandOf(clip.renameClip(ctx, 'a', `  ${'x'.repeat(90)} `))).toMatchObject({ changes: { name: 'x'.repeat(80) } });
    expect(clip.renameClip(ctx, 'a', '   ')).toBeNull();
  });

  it.each([[0, 'Silent'], [1, '0.0 dB'], [2, '+6.0 dB'], [0.5, '−6.0 dB'], [1.0001, '0.0 dB']])('gain %s reads %s', (gain, text) => {
    expect(clip.gainText(gain)).toBe(text);
  });
});

describe('clip commands of one clip', () => {
  it('sets a speed with ripple, linked clips following', () => {
    const ctx = context();
    const built = clip.setSpeed(ctx, 'a', 2);
    expect(built).toMatchObject({ message: 'Speed 2×.' });
    const doc = after(ctx, built);
    expect([layout(doc, 'v1')[0], layout(doc, 'v1')[1], layout(doc, 'a1')[0]]).toEqual([['a', 0, 50], ['b', 50, 50], ['as', 0, 50]]);
    expect(clip.setSpeed(ctx, 'a', 1)).toBeNull();
  });

  it('holds the frame at the playhead for three seconds', () => {
    const ctx = context({ playhead: 120 });
    const built = clip.freezeFrame(ctx, 'b');
    expect(built).toMatchObject({ message: 'Held the frame at @120 for 3 seconds.', command: { duration: 90, newIds: { b: 'n1', bs: 'n2' } } });
    expect(layout(after(ctx, built), 'v1').slice(1, 4)).toEqual([['b', 100, 20], ['n3', 120, 90], ['n1', 210, 30]]);
  });

  it('unlinks the selection with its partners and links clips of one span', () => {
    const ctx = context({ selection: ['a'] });
    const doc = after(ctx, clip.unlinkClips(ctx));
    expect([clipOf(doc, 'a').linkGroup, clipOf(doc, 'as').linkGroup]).toEqual([null, null]);
    const relink = context({ project: doc, sequence: doc.sequences[0], selection: ['a', 'as'] });
    expect(clip.linkClips(relink)).toMatchObject({ message: 'Linked: they move as one.', command: { linkGroup: 'n1' } });
    expect(clip.linkClips(context({ selection: ['b', 'bs'] }))).toBeNull();
  });
});

describe('compound clips', () => {
  it('groups the selection with its linked clips and selects the new clip', () => {
    const ctx = context({ selection: ['b'] });
    const built = compound.makeCompound(ctx);
    expect(built).toMatchObject({ select: ['n1'], message: 'Grouped into Compound 2. Double-click it to edit inside; Alt+Shift+G breaks it apart.' });
    const doc = after(ctx, built);
    expect(layout(doc, 'v1')[1]).toEqual(['n1', 100, 50]);
    expect(ids(doc, 'a1')).toEqual(['as']);
  });

  it('breaks apart and selects the clips it puts back', () => {
    const ctx = context({ selection: ['cc'] });
    const built = compound.breakApart(ctx);
    const doc = after(ctx, built);
    const back = (built as { select: readonly string[] }).select;
    for (const id of back) expect(clipOf(doc, id).id).toBe(id);
    expect(back).toHaveLength(3);
  });

  it('maps the playhead into and out of an opened compound clip', () => {
    expect(compound.openTarget(context({ playhead: 310, selection: ['cc'] }))).toEqual({ sequenceId: 'inner', clipId: 'cc', playhead: 15 });
    expect(compound.openTarget(context({ playhead: 900 }), 'cc')).toMatchObject({ playhead: 44 });
    const cc = clipOf(editProject(), 'cc');
    expect([compound.frameOutside(cc, 15), compound.frameOutside(cc, 0), compound.frameOutside(cc, 500)]).toEqual([310, 300, 339]);
  });

  it('knows a shared compound clip', () => {
    const ctx = context({ selection: ['cc'] });
    expect(compound.isShared(ctx.project, clipOf(ctx.project, 'cc'))).toBe(false);
    const copied = after(ctx, duplicate(ctx));
    expect(compound.isShared(copied, clipOf(copied, 'cc'))).toBe(true);
    expect(compound.makeUnique(context({ project: copied, selection: ['cc'] }))).toMatchObject({ message: compound.MADE_UNIQUE });
  });
});

describe('tracks', () => {
  it('names new tracks with the first free number from the count of the kind', () => {
    expect(newTrackName([{ kind: 'video', name: 'Video 2' }, { kind: 'video', name: 'Video 3' }], 'video')).toBe('Video 4');
    expect(newTrackName([], 'caption')).toBe('Captions 1');
    expect(newTrackName([{ kind: 'generator', name: 'x' }], 'generator')).toBe('Scenes 2');
  });

  it.each([
    ['above a track', 'audio' as const, 'a1', false, 1, 'Audio 2'],
    ['below a track', 'text' as const, 't1', true, 3, 'Text 2'],
    ['video beside a track that is gone', 'video' as const, 'zz', false, 0, 'Video 4'],
    ['sound beside a track that is gone', 'audio' as const, 'zz', true, 2, 'Audio 2'],
  ])('adds a track %s', (_name, kind, beside, below, index, name) => {
    expect(tracks.addTrack(context(), kind, beside, below)).toMatchObject({ type: 'addTrack', index, track: { kind, name, clips: [] } });
  });

  it('moves, places, renames, deletes and flips flags', () => {
    const ctx = context();
    expect(tracks.moveTrack(ctx, 'v1', -1)).toBeNull();
    expect(tracks.moveTrack(ctx, 'v1', 1)).toMatchObject({ index: 1 });
    expect(tracks.placeTrack(ctx, 'a1', 1)).toBeNull();
    expect(tracks.renameTrack(ctx, 'a1', '  Voice ')).toMatchObject({ name: 'Voice' });
    expect(tracks.renameTrack(ctx, 'a1', '  ')).toBeNull();
    expect(tracks.deleteTrack(ctx, 'v1')).toMatchObject({ message: 'Deleted V1 and its 4 clips. Ctrl+Z brings it back.' });
    expect(tracks.deleteTrack(ctx, 'v2')).toMatchObject({ message: 'Deleted V2. Ctrl+Z brings it back.' });
    expect(tracks.toggleTrack(ctx, 'lk', 'locked')).toMatchObject({ type: 'setTrackFlags', locked: false });
  });
});

describe('lift and extract', () => {
  it('extracts: the range goes, the gap closes, clips spanning it become two with new ids', () => {
    const ctx = context();
    const built = removeRange(ctx, 20, 40, true);
    expect(built).toMatchObject({ message: 'Extracted @20 to @40: what followed moved up.', command: { newIds: { a: 'n1', as: 'n3', txt: 'n4' }, newLinkGroups: { g1: 'n2' } } });
    const doc = after(ctx, built);
    expect(layout(doc, 'v1').slice(0, 3)).toEqual([['a', 0, 20], ['n1', 20, 60], ['b', 80, 50]]);
    expect(clipOf(doc, 'n1').linkGroup).toBe(clipOf(doc, 'n3').linkGroup);
    expect(layout(doc, 'lk')).toEqual([['l', 500, 30]]);
  });

  it('lifts, leaving the gap', () => {
    const ctx = context();
    const built = removeRange(ctx, 20, 40, false);
    expect(built).toMatchObject({ message: 'Lifted @20 to @40, leaving the gap.' });
    expect(layout(after(ctx, built), 'v1').slice(0, 3)).toEqual([['a', 0, 20], ['n1', 40, 60], ['b', 100, 50]]);
  });
});

describe('markers', () => {
  it('adds a sequence marker, or chooses the one already there', () => {
    expect(markers.addMarker(context({ playhead: 400 }), false)).toEqual({ command: null, chosen: { clipId: null, markerId: 'mk' }, message: markers.MARKER_HERE_ALREADY });
    const ctx = context({ playhead: 10 });
    const added = markers.addMarker(ctx, false);
    expect(added).toMatchObject({ chosen: { clipId: null, markerId: 'n1' }, message: 'Marker added at @10. F2 names it.' });
    expect(after(ctx, (added as markers.MarkerOutcome).command).sequences[0].markers.map((m) => m.frame)).toEqual([10, 400]);
  });

  it('puts a clip marker on the selected clip under the playhead, lists and describes it', () => {
    const ctx = context({ playhead: 130, selection: ['a', 'b'] });
    const added = markers.addMarker(ctx, true);
    expect(added).toMatchObject({ chosen: { clipId: 'b' }, command: { marker: { frame: 30, label: '', colour: 'primary' } }, message: 'Clip marker added at @130. F2 names it.' });
    const doc = after(ctx, (added as markers.MarkerOutcome).command);
    const list = markers.markerList(doc.sequences[0]);
    expect(list.map((e) => [e.clipId, e.frame])).toEqual([['b', 130], [null, 400]]);
    expect(markers.describeMarker(list[0], '@130')).toBe('Clip marker at @130');
    expect(markers.describeMarker(list[1], '@400')).toBe('here (marker, @400)');
    expect(markers.stepMarker(doc.sequences[0], 200, -1)).toMatchObject({ clipId: 'b' });
  });

  it('edits a marker with a trimmed label of at most 120 characters', () => {
    const ctx = context();
    expect(markers.editMarker(ctx, { clipId: null, markerId: 'mk' }, { label: ' here ' })).toBeNull();
    const built = markers.editMarker(ctx, { clipId: null, markerId: 'mk' }, { label: 'y'.repeat(130), colour: 'info' });
    expect(after(ctx, built).sequences[0].markers[0]).toMatchObject({ id: 'mk', label: 'y'.repeat(120), colour: 'info' });
  });
});

describe('keyframes', () => {
  const withOpacity = (): BuildContext => {
    const base = editProject();
    const t = base.sequences[0].tracks[2];
    const text = { ...t.clips[0], values: { opacity: [0.5] } };
    const project = { ...base, sequences: [{ ...base.sequences[0], tracks: base.sequences[0].tracks.map((x) => (x === t ? { ...t, clips: [text] } : x)) }, base.sequences[1]] };
    return context({ project });
  };

  it('toggling turns a static value into the first keyframe, and removing the last turns it back', () => {
    const ctx = withOpacity();
    const on = keyframes.toggleKeyframe(ctx.sequence.id, clipOf(ctx.project, 'txt'), 'opacity', 10);
    expect(on).toMatchObject({ type: 'batch', label: 'Add keyframe' });
    const keyed = applyEdit(ctx.project, on).project;
    expect(clipOf(keyed, 'txt')).toMatchObject({ keyframes: { opacity: [{ frame: 10, value: [0.5] }] }, values: {} });
    const off = keyframes.toggleKeyframe(ctx.sequence.id, clipOf(keyed, 'txt'), 'opacity', 10);
    expect(off).toMatchObject({ type: 'batch', label: 'Remove keyframe' });
    expect(clipOf(applyEdit(keyed, off).project, 'txt')).toMatchObject({ keyframes: {}, values: { opacity: [0.5] } });
  });

  it('sets values as keyframes when keyed, moves, copies, pastes and removes keyframes', () => {
    const ctx = withOpacity();
    let doc = applyEdit(ctx.project, keyframes.toggleKeyframe('main', clipOf(ctx.project, 'txt'), 'opacity', 0)).project;
    doc = applyEdit(doc, keyframes.setValue('main', clipOf(doc, 'txt'), 'opacity', 20, [1])!).project;
    doc = applyEdit(doc, keyframes.toggleKeyframe('main', clipOf(doc, 'txt'), 'rotation', 20)).project;
    const txt = clipOf(doc, 'txt');
    expect(keyframes.keyframeFrames(txt)).toEqual([0, 20]);
    expect(keyframes.moveKeyframes('main', txt, 20, 0)).toEqual({ refusal: keyframes.KEYFRAME_TAKEN });
    const moved = keyframes.moveKeyframes('main', txt, 20, 99);
    expect(keyframes.keyframeFrames(clipOf(after({ ...ctx, project: doc }, moved), 'txt'))).toEqual([0, 59]);
    const board = keyframes.copyKeyframesFrom(txt, 10)!;
    expect(keyframes.clipboardCount(board)).toBe(2);
    const pasted = applyEdit(doc, keyframes.pasteKeyframesAt('main', clipOf(doc, 'txt'), board, 40)).project;
    expect(keyframes.keyframeFrames(clipOf(pasted, 'txt'))).toEqual([0, 20, 40]);
    const removed = applyEdit(doc, keyframes.removeKeyframesAt('main', txt, 20)!).project;
    expect(clipOf(removed, 'txt')).toMatchObject({ keyframes: { opacity: [{ frame: 0 }] }, values: { rotation: [0] } });
  });

  it.each([
    [{ type: 'linear' }, 'linear'], [{ type: 'hold' }, 'hold'], [{ type: 'bezier', handles: [0.42, 0, 0.58, 1] }, 'ease-in-out'],
    [{ type: 'bezier', handles: [0.1, 0, 0.58, 1] }, 'custom'],
  ] as const)('easing %j is %s', (easing, key) => {
    expect(keyframes.easingPreset(easing)).toBe(key);
  });
});

describe('transitions added where they land', () => {
  it('goes on the cut near a touching clip, the later half one frame longer for an odd length', () => {
    const ctx = context();
    const built = addTransitionAt(ctx, 'b', 'fade', 102);
    expect(built).toMatchObject({ message: 'Fade on the cut at @100, 7 frames before it and 8 frames after.', command: { label: 'Add Fade' } });
    const doc = after(ctx, built);
    expect([clipOf(doc, 'a').transitionOut?.duration, clipOf(doc, 'b').transitionIn?.duration]).toEqual([7, 8]);
  });

  it('goes on a free edge with the default length, kept within the room', () => {
    const ctx = context();
    const built = addTransitionAt(ctx, 'p', 'dissolve', 248);
    expect(built).toMatchObject({ message: 'Dissolve at the end of the clip at @200, 15 frames.', command: { type: 'updateClip', changes: { transitionOut: { type: 'dissolve', duration: 15, params: {} } } } });
  });
});

describe('a fresh sequence', () => {
  it('pastes sound onto a new track at the bottom when no sound track is left', () => {
    const base = newSequence('s', { tracks: [newTrack('v', 'video', 'Video 1')] });
    const clips = {
      items: [{ trackId: 'gone', trackKind: 'audio' as const, clip: newMediaClip({ id: 'x', start: 0, duration: 10, mediaId: 'm-video', stream: 'audio' }) }],
      start: 0, end: 10,
    };
    const project = { ...editProject(), sequences: [base] };
    const ctx = context({ project, sequence: base });
    const doc = after(ctx, paste(ctx, clips, { insert: false }));
    expect(doc.sequences[0].tracks.map((t) => [t.kind, t.name])).toEqual([['video', 'Video 1'], ['audio', 'Audio 1']]);
  });
});
