import { describe, expect, it } from 'vitest';
import type { MediaClip, ProjectDocument } from '../document/project';
import { validateProject } from '../document/validate';
import { applyEdit } from './applyEdit';
import type { EditCommand } from './commands';
import { clipOf, editProject, layout } from './fixtures/editProject';

const S = { sequenceId: 'main' } as const;

function applied(command: EditCommand, before: ProjectDocument = editProject()): ProjectDocument {
  const { project, inverse } = applyEdit(before, command);
  expect(validateProject(project)).toEqual([]);
  expect(applyEdit(project, inverse).project).toEqual(before);
  return project;
}

const refusal = (command: EditCommand, before: ProjectDocument = editProject()) => () => applyEdit(before, command);

describe('compound commands', () => {
  it('makeCompound groups the linked set into a new sequence; undo removes it', () => {
    const command: EditCommand = {
      ...S, type: 'makeCompound', clipIds: ['b'], compoundSequenceId: 'comp', compoundClipId: 'k', name: 'Group', trackIds: { v1: 'cv', a1: 'ca' },
    };
    const before = editProject();
    const { project, inverse } = applyEdit(before, command);
    expect(layout(project, 'v1').map((c) => c[0])).toEqual(['a', 'k', 'p', 'cc']);
    expect(layout(project, 'a1')).toEqual([['as', 0, 100]]);
    expect(clipOf(project, 'k')).toMatchObject({ kind: 'compound', start: 100, duration: 50, sequenceId: 'comp', sourceIn: 0, name: 'Group' });
    const comp = project.sequences[2];
    expect(comp).toMatchObject({ id: 'comp', name: 'Group', compound: true, markers: [], background: { kind: 'colour', colour: '#00000000' } });
    expect(comp.tracks.map((t) => [t.id, t.kind, t.clips.map((c) => [c.id, c.start])])).toEqual([
      ['cv', 'video', [['b', 0]]], ['ca', 'audio', [['bs', 0]]],
    ]);
    expect(inverse.order).toEqual(['main', 'inner']);
    expect(applyEdit(project, inverse).project).toEqual(before);
  });

  it('breakApart places the window of the inner sequence and removes the unused sequence', () => {
    const project = applied({ ...S, type: 'breakApart', clipId: 'cc', newIds: { i1: 'x1', i2: 'x2', i1s: 'x1s' }, trackIds: { ia: 'na' } });
    expect(layout(project, 'v1').slice(3)).toEqual([['x1', 300, 15], ['x2', 315, 25]]);
    expect(project.sequences[0].tracks.map((t) => t.id)).toEqual(['v1', 'na', 'a1', 't1', 'lk', 'v2']);
    expect(layout(project, 'na')).toEqual([['x1s', 300, 15]]);
    expect([clipOf(project, 'x1').linkGroup, (clipOf(project, 'x1') as MediaClip).sourceIn]).toEqual(['ig~cc', 5]);
    expect(project.sequences.map((s) => s.id)).toEqual(['main']);
  });

  it('makeUnique gives the clip its own copy of the sequence', () => {
    const project = applied({
      ...S, type: 'makeUnique', clipId: 'cc', newSequenceId: 'inner2',
      trackIds: { iv: 'jv', ia: 'ja', ie: 'je' }, newIds: { i1: 'j1', i2: 'j2', i1s: 'j1s' },
    });
    expect(clipOf(project, 'cc')).toMatchObject({ sequenceId: 'inner2' });
    expect(project.sequences[2].tracks.map((t) => [t.id, t.clips.map((c) => c.id)])).toEqual([['jv', ['j1', 'j2']], ['ja', ['j1s']], ['je', []]]);
  });

  it.each([
    [{ ...S, type: 'makeCompound', clipIds: [], compoundSequenceId: 'x', compoundClipId: 'k', name: '', trackIds: {} }, 'makeCompound: choose the clips to group'],
    [{ ...S, type: 'makeCompound', clipIds: ['a'], compoundSequenceId: 'inner', compoundClipId: 'k', name: '', trackIds: {} }, 'makeCompound: sequence "inner" already exists'],
    [{ ...S, type: 'makeCompound', clipIds: ['txt'], compoundSequenceId: 'x', compoundClipId: 'k', name: '', trackIds: {} }, 'makeCompound: a compound clip goes on a video track: choose a video clip with the rest'],
    [{ ...S, type: 'makeCompound', clipIds: ['l'], compoundSequenceId: 'x', compoundClipId: 'k', name: '', trackIds: {} }, 'makeCompound: track "lk" is locked'],
    [{ ...S, type: 'makeCompound', clipIds: ['a', 'p'], compoundSequenceId: 'x', compoundClipId: 'k', name: '', trackIds: {} }, 'makeCompound: clip "b" on the same track lies among them: choose it too, or move it'],
    [{ ...S, type: 'makeCompound', clipIds: ['a'], compoundSequenceId: 'x', compoundClipId: 'k', name: '', trackIds: { v1: 'n1' } }, 'makeCompound: no new id for track "a1"'],
    [{ ...S, type: 'makeUnique', clipId: 'a', newSequenceId: 'x', trackIds: {}, newIds: {} }, 'makeUnique: clip "a" is not a compound clip'],
    [{ ...S, type: 'makeUnique', clipId: 'cc', newSequenceId: 'main', trackIds: {}, newIds: {} }, 'makeUnique: sequence "main" already exists'],
    [{ ...S, type: 'breakApart', clipId: 'cc', newIds: { i1: 'x1' }, trackIds: {} }, 'breakApart: no new id for clip "i2"'],
  ] as [EditCommand, string][])('%j is refused', (command, message) => {
    expect(refusal(command)).toThrow(message);
  });
});

describe('the checks after every sequence command', () => {
  it('a video trimmed before its source start is refused by validation, a picture is clamped to 0', () => {
    const earlier: EditCommand = {
      type: 'batch', label: 'Trim', commands: [
        { ...S, type: 'trimOut', clipId: 'a', frame: 90, linked: false },
        { ...S, type: 'move', clipIds: ['a'], delta: 5, linked: false },
        { ...S, type: 'trimIn', clipId: 'a', frame: 0, linked: false },
      ],
    };
    expect(refusal(earlier)).toThrow(
      'batch: the result would not be a valid project:\n- sequences[0].tracks[0].clips[0].sourceIn: should be a number from 0 to Infinity',
    );
    expect((clipOf(applied({ ...S, type: 'trimIn', clipId: 'p', frame: 150 }), 'p') as MediaClip).sourceIn).toBe(0);
  });
});

describe('linked clips following a ripple', () => {
  it('a ripple delete of the video alone closes the gap of its linked sound', () => {
    const project = applied({ ...S, type: 'rippleDelete', clipIds: ['b'], linked: false });
    expect(layout(project, 'v1').map((c) => c[1])).toEqual([0, 150, 250]);
    expect(layout(project, 'a1')).toEqual([['as', 0, 100], ['bs', 100, 50]]);
  });

  it('a partner that cannot follow refuses the edit', () => {
    expect(refusal({ ...S, type: 'rippleDelete', clipIds: ['a'], linked: false }))
      .toThrow('rippleDelete: linked clip "bs" cannot follow "b": "as" is in the way');
  });
});

describe('timing', () => {
  it.each([
    [0.5, 200, 198],
    [2, 50, 49],
  ])('setSpeed %d gives %d frames and moves the keyframe at 99 to %d', (speed, duration, frame) => {
    const base = applied({ ...S, type: 'addKeyframe', clipId: 'a', property: 'opacity', keyframe: { frame: 99, value: [1], easing: { type: 'linear' } } });
    const project = applied({ ...S, type: 'setSpeed', clipId: 'a', speed, linked: false, ...(speed < 1 ? { ripple: true } : {}) }, base);
    expect(clipOf(project, 'a').duration).toBe(duration);
    expect(clipOf(project, 'a').keyframes.opacity?.map((k) => k.frame)).toEqual([frame]);
  });

  it('slowing with ripple moves the later clips and the linked partners follow', () => {
    const project = applied({ ...S, type: 'setSpeed', clipId: 'a', speed: 0.5, ripple: true });
    expect(layout(project, 'v1').map((c) => c[1])).toEqual([0, 200, 300, 400]);
    expect(layout(project, 'a1')).toEqual([['as', 0, 200], ['bs', 200, 50]]);
  });

  it.each([
    [47, 250],
    [44, 244],
  ])('a move by %d with a snap threshold of 5 puts the clip at %d', (delta, start) => {
    const project = applied({ ...S, type: 'move', clipIds: ['p'], delta, snap: { threshold: 5 } });
    expect(clipOf(project, 'p').start).toBe(start);
  });

  it('snaps to sequence markers unless switched off, and to the playhead when given', () => {
    const moved = (snap: object) => clipOf(applied({ ...S, type: 'move', clipIds: ['p'], delta: 148, snap: { threshold: 5, ...snap } }), 'p');
    expect(moved({}).start).toBe(350);
    expect(moved({ markers: false }).start).toBe(348);
    expect(moved({ markers: false, playhead: 345 }).start).toBe(345);
  });

  it('removeRange with ripple over a clip keeps its head and gives the tail a new id', () => {
    const project = applied({ ...S, type: 'removeRange', from: 10, to: 20, ripple: true, newIds: { a: 'a2', as: 'as2', txt: 't2' }, newLinkGroups: { g1: 'g1b' } });
    expect(layout(project, 'v1').slice(0, 2)).toEqual([['a', 0, 10], ['a2', 10, 80]]);
    expect((clipOf(project, 'a2') as MediaClip).sourceIn).toBe(20);
    expect(clipOf(project, 'as2').linkGroup).toBe('g1b');
    expect(layout(project, 't1')).toEqual([['txt', 0, 10], ['t2', 10, 40]]);
  });
});
