import { describe, expect, it } from 'vitest';
import { newMediaClip, newTrack, type MediaClip, type ProjectDocument } from '../document/project';
import { validateProject } from '../document/validate';
import { applyEdit } from './applyEdit';
import type { EditCommand } from './commands';
import { CommandError } from './commandError';
import { clipOf, editProject, layout } from './fixtures/editProject';

type Row = [name: string, command: EditCommand, check: (after: ProjectDocument) => void];

const S = { sequenceId: 'main' } as const;
const media = (doc: ProjectDocument, id: string) => clipOf(doc, id) as MediaClip;

describe('sequence commands applied and undone', () => {
  const rows: Row[] = [
    ['addTrack clamps the index', { ...S, type: 'addTrack', track: newTrack('v3', 'video', 'Video 3'), index: 99 },
      (d) => expect(d.sequences[0].tracks.map((t) => t.id)).toEqual(['v1', 'a1', 't1', 'lk', 'v2', 'v3'])],
    ['removeTrack', { ...S, type: 'removeTrack', trackId: 't1' },
      (d) => expect(d.sequences[0].tracks.map((t) => t.id)).toEqual(['v1', 'a1', 'lk', 'v2'])],
    ['moveTrack', { ...S, type: 'moveTrack', trackId: 't1', index: 0 },
      (d) => expect(d.sequences[0].tracks.map((t) => t.id)).toEqual(['t1', 'v1', 'a1', 'lk', 'v2'])],
    ['renameTrack on a locked track', { ...S, type: 'renameTrack', trackId: 'lk', name: 'Kept' },
      (d) => expect(d.sequences[0].tracks[3].name).toBe('Kept')],
    ['setTrackFlags keeps the flags not given', { ...S, type: 'setTrackFlags', trackId: 'v1', hidden: true },
      (d) => expect(d.sequences[0].tracks[0]).toMatchObject({ hidden: true, locked: false, muted: false })],
    ['setSequenceBackground', { ...S, type: 'setSequenceBackground', background: { kind: 'blur', amount: 0.5 } },
      (d) => expect(d.sequences[0].background).toEqual({ kind: 'blur', amount: 0.5 })],
    ['insertClip with ripple shifts the track and the linked sound follows',
      { ...S, type: 'insertClip', trackId: 'v1', ripple: true, clip: newMediaClip({ id: 'n', start: 100, duration: 10, mediaId: 'm-video' }) },
      (d) => {
        expect(layout(d, 'v1')).toEqual([['a', 0, 100], ['n', 100, 10], ['b', 110, 50], ['p', 210, 50], ['cc', 310, 40]]);
        expect(layout(d, 'a1')).toEqual([['as', 0, 100], ['bs', 110, 50]]);
      }],
    ['insertClips as one block with ripple',
      {
        ...S, type: 'insertClips', ripple: true, clips: [
          { trackId: 'v1', clip: newMediaClip({ id: 'nv', start: 100, duration: 20, mediaId: 'm-video', linkGroup: 'g9' }) },
          { trackId: 'a1', clip: newMediaClip({ id: 'na', start: 100, duration: 20, mediaId: 'm-video', stream: 'audio', linkGroup: 'g9' }) },
        ],
      },
      (d) => {
        expect(layout(d, 'v1').slice(0, 3)).toEqual([['a', 0, 100], ['nv', 100, 20], ['b', 120, 50]]);
        expect(layout(d, 'a1')).toEqual([['as', 0, 100], ['na', 100, 20], ['bs', 120, 50]]);
      }],
    ['linkClips with null unlinks', { ...S, type: 'linkClips', clipIds: ['a'], linkGroup: null },
      (d) => expect(clipOf(d, 'a').linkGroup).toBeNull()],
    ['linkClips', { ...S, type: 'linkClips', clipIds: ['b', 'bs'], linkGroup: 'g7' },
      (d) => expect([clipOf(d, 'b').linkGroup, clipOf(d, 'bs').linkGroup]).toEqual(['g7', 'g7'])],
    ['removeRange with ripple keeps a left part and a new right part',
      { ...S, type: 'removeRange', from: 90, to: 110, ripple: true, newIds: {}, newLinkGroups: {} },
      (d) => {
        expect(layout(d, 'v1').slice(0, 2)).toEqual([['a', 0, 90], ['b', 90, 40]]);
        expect(media(d, 'b').sourceIn).toBe(210);
        expect(layout(d, 'a1')).toEqual([['as', 0, 90], ['bs', 90, 40]]);
        expect(layout(d, 'lk')).toEqual([['l', 500, 30]]);
      }],
    ['deleteClips takes the linked set', { ...S, type: 'deleteClips', clipIds: ['a'] },
      (d) => expect([layout(d, 'v1')[0][0], layout(d, 'a1')[0][0]]).toEqual(['b', 'bs'])],
    ['rippleDelete closes the gaps on both tracks', { ...S, type: 'rippleDelete', clipIds: ['a'] },
      (d) => {
        expect(layout(d, 'v1')).toEqual([['b', 0, 50], ['p', 100, 50], ['cc', 200, 40]]);
        expect(layout(d, 'a1')).toEqual([['bs', 0, 50]]);
      }],
    ['split of a linked pair', { ...S, type: 'split', clipId: 'a', frame: 40, newIds: { a: 'a2', as: 'as2' }, newLinkGroup: 'g1b' },
      (d) => {
        expect(layout(d, 'v1').slice(0, 2)).toEqual([['a', 0, 40], ['a2', 40, 60]]);
        expect(layout(d, 'a1').slice(0, 2)).toEqual([['as', 0, 40], ['as2', 40, 60]]);
        expect([clipOf(d, 'a').linkGroup, clipOf(d, 'a2').linkGroup, clipOf(d, 'as2').linkGroup]).toEqual(['g1', 'g1b', 'g1b']);
        expect(media(d, 'a2').sourceIn).toBe(40);
      }],
    ['split at the second frame leaves a one-frame left part', { ...S, type: 'split', clipId: 'p', frame: 201, newIds: { p: 'p2' } },
      (d) => expect(layout(d, 'v1').slice(2, 4)).toEqual([['p', 200, 1], ['p2', 201, 49]])],
    ['trimIn of a linked pair', { ...S, type: 'trimIn', clipId: 'b', frame: 110 },
      (d) => {
        expect(layout(d, 'v1')[1]).toEqual(['b', 110, 40]);
        expect(media(d, 'bs')).toMatchObject({ start: 110, duration: 40, sourceIn: 210 });
      }],
    ['trimIn of a picture before its source start clamps sourceIn', { ...S, type: 'trimIn', clipId: 'p', frame: 180 },
      (d) => expect(media(d, 'p')).toMatchObject({ start: 180, duration: 70, sourceIn: 0 })],
    ['trimOut', { ...S, type: 'trimOut', clipId: 'b', frame: 130, linked: false },
      (d) => expect([layout(d, 'v1')[1], layout(d, 'a1')[1]]).toEqual([['b', 100, 30], ['bs', 100, 50]])],
    ['roll moves the cut on both tracks', { ...S, type: 'roll', clipId: 'a', frame: 90 },
      (d) => {
        expect(layout(d, 'v1').slice(0, 2)).toEqual([['a', 0, 90], ['b', 90, 60]]);
        expect(layout(d, 'a1')).toEqual([['as', 0, 90], ['bs', 90, 60]]);
        expect(media(d, 'bs').sourceIn).toBe(190);
      }],
    ['slip', { ...S, type: 'slip', clipId: 'b', delta: -50 },
      (d) => expect([media(d, 'b').sourceIn, media(d, 'bs').sourceIn]).toEqual([150, 150])],
    ['slip of a compound clip', { ...S, type: 'slip', clipId: 'cc', delta: 2 },
      (d) => expect(clipOf(d, 'cc')).toMatchObject({ sourceIn: 7, start: 300 })],
    ['slide between neighbours', { ...S, type: 'slide', clipId: 'b', delta: -10, linked: false },
      (d) => expect(layout(d, 'v1').slice(0, 2)).toEqual([['a', 0, 90], ['b', 90, 50]])],
    ['move with its linked sound', { ...S, type: 'move', clipIds: ['b'], delta: 20 },
      (d) => expect([layout(d, 'v1')[1], layout(d, 'a1')[1]]).toEqual([['b', 120, 50], ['bs', 120, 50]])],
    ['move to another track; the linked sound moves in time on its own track', { ...S, type: 'move', clipIds: ['b'], delta: 5, toTrackId: 'v2' },
      (d) => {
        expect(layout(d, 'v2')).toEqual([['b', 105, 50]]);
        expect(layout(d, 'a1')[1]).toEqual(['bs', 105, 50]);
        expect(layout(d, 'v1').map((c) => c[0])).toEqual(['a', 'p', 'cc']);
      }],
    ['freezeFrame cuts the pair and holds the frame', { ...S, type: 'freezeFrame', clipId: 'a', frame: 30, duration: 15, freezeId: 'f', newIds: { a: 'a2', as: 'as2' } },
      (d) => {
        expect(layout(d, 'v1').slice(0, 4)).toEqual([['a', 0, 30], ['f', 30, 15], ['a2', 45, 70], ['b', 115, 50]]);
        expect(layout(d, 'a1')).toEqual([['as', 0, 30], ['as2', 45, 70], ['bs', 115, 50]]);
        expect(media(d, 'f')).toMatchObject({ freeze: true, sourceIn: 30, linkGroup: null, speed: 1 });
        expect(clipOf(d, 'a2').linkGroup).toBe('g1~f');
      }],
    ['reverse both', { ...S, type: 'reverse', clipId: 'a' },
      (d) => expect([media(d, 'a').reversed, media(d, 'as').reversed]).toEqual([true, true])],
    ['setSpeed 2 halves the clip', { ...S, type: 'setSpeed', clipId: 'a', speed: 2, linked: false },
      (d) => expect(media(d, 'a')).toMatchObject({ duration: 50, speed: 2 })],
    ['setSpeed 3 rounds down', { ...S, type: 'setSpeed', clipId: 'a', speed: 3, linked: false },
      (d) => expect(media(d, 'a').duration).toBe(33)],
    ['setSpeedCurve', { ...S, type: 'setSpeedCurve', clipId: 'b', shape: [{ at: 0, speed: 2 }, { at: 1, speed: 2 }], linked: false },
      (d) => {
        expect(media(d, 'b')).toMatchObject({ duration: 25 });
        expect(media(d, 'b').speed).toBeCloseTo(2);
      }],
    ['setKeepPitch', { ...S, type: 'setKeepPitch', clipId: 'a', keepPitch: false },
      (d) => expect([media(d, 'a').keepPitch, media(d, 'as').keepPitch]).toEqual([false, false])],
    ['addKeyframe', { ...S, type: 'addKeyframe', clipId: 'a', property: 'opacity', keyframe: { frame: 5, value: [0.5], easing: { type: 'linear' } } },
      (d) => expect(clipOf(d, 'a').keyframes.opacity).toEqual([{ frame: 5, value: [0.5], easing: { type: 'linear' } }])],
    ['updateClip of a title', { ...S, type: 'updateClip', clipId: 'txt', changes: { text: 'Bye', enabled: false } },
      (d) => expect(clipOf(d, 'txt')).toMatchObject({ text: 'Bye', enabled: false })],
    ['addMarker on the sequence, sorted', { ...S, type: 'addMarker', clipId: null, marker: { id: 'm0', frame: 3, label: '', colour: 'blue' } },
      (d) => expect(d.sequences[0].markers.map((m) => m.id)).toEqual(['m0', 'mk'])],
    ['removeMarker', { ...S, type: 'removeMarker', clipId: null, markerId: 'mk' }, (d) => expect(d.sequences[0].markers).toEqual([])],
    ['setSequenceFormat gives the compound sequences the format',
      { ...S, type: 'setSequenceFormat', aspect: '9:16', width: 1080, height: 1920 },
      (d) => {
        expect(d.sequences.map((s) => [s.width, s.height, s.aspect])).toEqual([[1080, 1920, '9:16'], [1080, 1920, '9:16']]);
        expect(d.sequences[1].colourSpace).toBe('rec709');
      }],
  ];

  it.each(rows)('%s', (_name, command, check) => {
    const before = editProject();
    const { project, inverse } = applyEdit(before, command);
    expect(validateProject(project)).toEqual([]);
    check(project);
    expect(applyEdit(project, inverse).project).toEqual(before);
  });
});

describe('refusals', () => {
  const rows: [EditCommand, string][] = [
    [{ ...S, type: 'addTrack', track: { ...newTrack('x', 'video'), clips: [newMediaClip({ id: 'q', start: 0, duration: 1, mediaId: 'm-video' })] }, index: 0 }, 'addTrack: a new track starts empty'],
    [{ ...S, type: 'removeTrack', trackId: 'lk' }, 'removeTrack: track "lk" is locked'],
    [{ ...S, type: 'removeTrack', trackId: 'zz' }, 'removeTrack: no track "zz"'],
    [{ ...S, type: 'moveTrack', trackId: 'v1', index: 5 }, 'moveTrack: index should be below 5, got 5'],
    [{ ...S, type: 'moveTrack', trackId: 'v1', index: 0 }, 'moveTrack: track "v1" is already at 0'],
    [{ ...S, type: 'moveTrack', trackId: 'v1', index: 1.5 }, 'moveTrack: index should be a whole number from 0, got 1.5'],
    [{ ...S, type: 'insertClip', trackId: 'v1', ripple: true, clip: newMediaClip({ id: 'n', start: 50, duration: 5, mediaId: 'm-video' }) }, 'insertClip: clip "a" spans frame 50; split it first'],
    [{ ...S, type: 'insertClips', clips: [] }, 'insertClips: needs at least one clip'],
    [{ ...S, type: 'insertClips', clips: [{ trackId: 'v1', clip: newMediaClip({ id: 'n', start: 1000, duration: 5, mediaId: 'm-video', linkGroup: 'g1' }) }] }, 'insertClips: link group "g1" is in use'],
    [{ ...S, type: 'linkClips', clipIds: ['a', 'a'], linkGroup: 'x' }, 'linkClips: names a clip twice'],
    [{ ...S, type: 'linkClips', clipIds: [], linkGroup: null }, 'linkClips: names no clip to unlink'],
    [{ ...S, type: 'linkClips', clipIds: ['b'], linkGroup: 'x' }, 'linkClips: links two clips or more'],
    [{ ...S, type: 'linkClips', clipIds: ['a', 'b'], linkGroup: 'x' }, 'linkClips: clip "b" does not start and end with "a"'],
    [{ ...S, type: 'linkClips', clipIds: ['b', 'bs'], linkGroup: 'g1' }, 'linkClips: link group "g1" is in use'],
    [{ ...S, type: 'removeRange', from: 5, to: 5, ripple: false, newIds: {}, newLinkGroups: {} }, 'removeRange: to should be a whole number from 6, got 5'],
    [{ ...S, type: 'removeRange', from: 10, to: 20, ripple: false, newIds: {}, newLinkGroups: {} }, 'removeRange: no new id for the later part of "a"'],
    [{ ...S, type: 'removeRange', from: 10, to: 20, ripple: false, newIds: { a: 'a2', as: 'as2', txt: 't2' }, newLinkGroups: {} }, 'removeRange: no new link group for the later parts of group "g1"'],
    [{ ...S, type: 'removeRange', from: 1000, to: 2000, ripple: false, newIds: {}, newLinkGroups: {} }, 'removeRange: nothing to take out between frames 1000 and 2000'],
    [{ ...S, type: 'deleteClips', clipIds: ['nope'] }, 'deleteClips: no clip "nope"'],
    [{ ...S, type: 'split', clipId: 'p', frame: 200, newIds: { p: 'p2' } }, 'split: frame 200 is not inside clip "p"'],
    [{ ...S, type: 'split', clipId: 'p', frame: 210, newIds: {} }, 'split: no new id for the right part of "p"'],
    [{ ...S, type: 'split', clipId: 'a', frame: 10, newIds: { a: 'a2', as: 'as2' } }, 'split: a linked split needs newLinkGroup for the right parts'],
    [{ ...S, type: 'trimIn', clipId: 'b', frame: 150 }, 'trimIn: clip "b" would be shorter than one frame'],
    [{ ...S, type: 'trimOut', clipId: 'b', frame: -1 }, 'trimOut: frame should be a whole number from 0, got -1'],
    [{ ...S, type: 'roll', clipId: 'p', frame: 210 }, 'roll: no clip starts where "p" ends'],
    [{ ...S, type: 'roll', clipId: 'a', frame: 150 }, 'roll: a clip would be shorter than one frame'],
    [{ ...S, type: 'slip', clipId: 'txt', delta: 1 }, 'slip: clip "txt" is not a media clip'],
    [{ ...S, type: 'slip', clipId: 'a', delta: -1 }, 'slip: clip "a" would start before its source'],
    [{ ...S, type: 'slip', clipId: 'cc', delta: -6 }, 'slip: clip "cc" would start before its sequence'],
    [{ ...S, type: 'slide', clipId: 'b', delta: 0.5 }, 'slide: delta should be a whole number from 0, got 0.5'],
    [{ ...S, type: 'slide', clipId: 'b', delta: -100, linked: false }, 'slide: clip "a" would vanish'],
    [{ ...S, type: 'move', clipIds: ['a'], delta: -1 }, 'move: clip "a" would start before the sequence'],
    [{ ...S, type: 'move', clipIds: ['a', 'txt'], delta: 0, toTrackId: 'v1' }, 'move: clips moved to another track come from one track'],
    [{ ...S, type: 'move', clipIds: ['l'], delta: 5 }, 'move: track "lk" is locked'],
    [{ ...S, type: 'move', clipIds: ['b'], delta: 120, linked: false }, 'move: the result would not be a valid project:\n- sequences[0].tracks[0].clips[2]: overlaps clip "p" (starts at 220, before 250)'],
    [{ ...S, type: 'freezeFrame', clipId: 'txt', frame: 1, duration: 5, freezeId: 'f', newIds: {} }, 'freezeFrame: clip "txt" is not a media clip'],
    [{ ...S, type: 'freezeFrame', clipId: 'as', frame: 1, duration: 5, freezeId: 'f', newIds: {} }, 'freezeFrame: freeze a video clip, not its audio'],
    [{ ...S, type: 'freezeFrame', clipId: 'a', frame: 100, duration: 5, freezeId: 'f', newIds: {} }, 'freezeFrame: frame 100 is not inside clip "a"'],
    [{ ...S, type: 'freezeFrame', clipId: 'a', frame: 10, duration: 0, freezeId: 'f', newIds: {} }, 'freezeFrame: duration should be a whole number from 1, got 0'],
    [{ ...S, type: 'freezeFrame', clipId: 'a', frame: 10, duration: 5, freezeId: 'f', newIds: { a: 'a2' } }, 'freezeFrame: no new id for the right part of "as"'],
    [{ ...S, type: 'reverse', clipId: 'cc' }, 'reverse: clip "cc" is not a media clip'],
    [{ ...S, type: 'setSpeed', clipId: 'a', speed: 0 }, 'setSpeed: speed should be from 0.1 to 100, got 0'],
    [{ ...S, type: 'setSpeedCurve', clipId: 'a', shape: [{ at: 0, speed: 1 }] }, 'setSpeedCurve: a speed curve has 2 to 32 points, not 1'],
    [{ ...S, type: 'setKeepPitch', clipId: 'txt', keepPitch: true }, 'setKeepPitch: clip "txt" is not a media clip'],
    [{ ...S, type: 'removeKeyframe', clipId: 'a', property: 'scale', frame: 3 }, 'removeKeyframe: no scale keyframe at frame 3'],
    [{ ...S, type: 'updateClip', clipId: 'a', changes: { speed: 2 } }, 'updateClip: a media clip has no "speed" to change'],
    [{ ...S, type: 'addMarker', clipId: null, marker: { id: 'mk', frame: 1, label: '', colour: 'red' } }, 'addMarker: marker "mk" already exists'],
    [{ ...S, type: 'removeMarker', clipId: 'a', markerId: 'zz' }, 'removeMarker: no marker "zz"'],
    [{ sequenceId: 'zz', type: 'reverse', clipId: 'a' }, 'reverse: no sequence "zz"'],
  ];

  it.each(rows)('%j', (command, message) => {
    const before = editProject();
    let error: unknown;
    try {
      applyEdit(before, command);
    } catch (e) {
      error = e;
    }
    expect(error).toBeInstanceOf(CommandError);
    expect((error as CommandError).message).toBe(message);
    expect((error as CommandError).command).toBe(command.type);
    expect(before).toEqual(editProject());
  });
});
