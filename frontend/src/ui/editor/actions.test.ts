import { describe, expect, it } from 'vitest';
import type { ProjectDocument } from '../../model/document/project';
import { CommandError } from '../../model/edit/commandError';
import { History } from '../../model/edit/history';
import { clipOf, editProject, layout } from '../../model/edit/fixtures/editProject';
import { editFailure } from '../../model/timeline/editFailure';
import { createTimelineView } from '../../model/timeline/viewState';
import type { EditorProject, OpenedCompound } from '../../services/project/editorProject';
import { createTimelineActions } from './actions';

/** The parts of an open project the action set uses, over a real history. */
function openProject(document: ProjectDocument = editProject()) {
  const history = new History(document);
  let stack: OpenedCompound[] = [];
  const session = {
    history,
    get project() { return history.project; },
    get mainSequence() { return history.project.sequences[0]; },
    get opened() { return stack; },
    get sequence() {
      const last = stack.at(-1);
      return history.project.sequences.find((s) => s.id === last?.sequenceId) ?? history.project.sequences[0];
    },
    openCompound: (entry: OpenedCompound) => { stack = [...stack, entry]; },
    closeTo: (n: number) => { stack = stack.slice(0, n); },
  };
  return session as unknown as EditorProject;
}

function setup() {
  const view = createTimelineView();
  const session = openProject();
  let n = 0;
  const actions = createTimelineActions({ view, session: () => session, newId: () => `n${(n += 1)}` });
  return { view, session, actions, status: () => [view.getState().status, view.getState().statusTone] };
}

describe('the action set', () => {
  it('runs each edit as one undo step and clears the status line, or shows its note', () => {
    const { view, session, actions, status } = setup();
    view.getState().setStatus('old', 'refusal');
    view.getState().setPlayhead(40);
    actions.split();
    expect(session.history.undoDepth).toBe(1);
    expect(status()).toEqual([null, 'refusal']);
    view.getState().select(['b']);
    actions.toggleEnabled();
    expect(session.history.undoDepth).toBe(2);
    expect(status()[1]).toBe('note');
    session.history.undo();
    expect(clipOf(session.project, 'b').enabled).toBe(true);
  });

  it('shows refusals in the refusal tone and changes nothing', () => {
    const { session, actions, status } = setup();
    actions.copy();
    expect(status()).toEqual(['Select clips to copy them.', 'refusal']);
    actions.deleteTrack('lk');
    expect(status()).toEqual(['That track is locked. Unlock it to delete it.', 'refusal']);
    expect(session.history.undoDepth).toBe(0);
  });

  it('maps an error of the history to its sentence', () => {
    const { view, session, actions, status } = setup();
    view.getState().select(['l']);
    actions.toggleEnabled();
    expect(status()).toEqual(['That track is locked. Unlock it to edit it.', 'refusal']);
    expect(session.history.undoDepth).toBe(0);
  });

  it('copies, then pastes at the playhead and selects what it pasted', () => {
    const { view, session, actions, status } = setup();
    view.getState().select(['p']);
    actions.copy();
    expect(status()).toEqual(['Copied 1 clip. Ctrl+V pastes at the playhead.', 'note']);
    view.getState().setPlayhead(400);
    actions.paste(false);
    expect(layout(session.project, 'v1').at(-1)).toEqual(['n1', 400, 50]);
    expect([...view.getState().selection]).toEqual(['n1']);
    expect(status()).toEqual(['Pasted 1 clip at 00:13:10.', 'note']);
  });

  it('cuts: deletes in one step and keeps the clips for pasting', () => {
    const { view, session, actions } = setup();
    view.getState().select(['a']);
    actions.cut();
    expect(session.history.undoDepth).toBe(1);
    expect(view.getState().clips?.items).toHaveLength(2);
  });

  it('extract clears the out point; lift keeps it', () => {
    const { view, session, actions } = setup();
    actions.setIn(20);
    actions.setOut(40);
    actions.removeRange(false);
    expect(view.getState().outPoint).toBe(40);
    actions.removeRange(true);
    expect(view.getState().outPoint).toBeNull();
    expect(session.history.undoDepth).toBe(2);
  });

  it('opens a compound clip at the matching inside frame and goes back out to it', () => {
    const { view, session, actions, status } = setup();
    view.getState().setPlayhead(310);
    view.getState().setInPoint(5);
    actions.openCompound('cc');
    expect(session.sequence.id).toBe('inner');
    expect(view.getState()).toMatchObject({ playhead: 15, inPoint: null });
    expect(status()).toEqual(['Editing inside the compound clip. Escape goes back.', 'note']);
    view.getState().setPlayhead(20);
    actions.goBack();
    expect(session.sequence.id).toBe('main');
    expect(view.getState().playhead).toBe(315);
    expect([...view.getState().selection]).toEqual(['cc']);
  });

  it('refuses to paste a compound clip inside itself, in its own words', () => {
    const { view, session, actions, status } = setup();
    view.getState().select(['cc']);
    actions.copy();
    actions.openCompound('cc');
    view.getState().setPlayhead(100);
    actions.paste(false);
    expect(status()).toEqual(['A compound clip cannot go inside itself.', 'refusal']);
    expect(session.history.undoDepth).toBe(0);
    expect(layout(session.project, 'iv', 'inner').map(([id]) => id)).toEqual(['i1', 'i2']);
  });

  it('adds a marker, chooses it, and steps between markers', () => {
    const { view, session, actions, status } = setup();
    view.getState().setPlayhead(10);
    actions.addMarker(false);
    expect(view.getState().marker).toEqual({ clipId: null, markerId: 'n1' });
    expect(status()).toEqual(['Marker added at 00:00:10. F2 names it.', 'note']);
    actions.stepMarker(1);
    expect(view.getState().playhead).toBe(400);
    expect(status()).toEqual(['here (marker, 00:13:10). F2 renames it.', 'note']);
    actions.deleteChosen(false);
    expect(session.project.sequences[0].markers.map((m) => m.id)).toEqual(['n1']);
    expect(view.getState().marker).toBeNull();
  });

  it('deletes the chosen keyframe frame rather than the clip', () => {
    const { view, session, actions } = setup();
    view.getState().select(['txt']);
    actions.rotate(90);
    const txt = clipOf(session.project, 'txt');
    session.history.execute({ type: 'addKeyframe', sequenceId: 'main', clipId: 'txt', property: 'opacity', keyframe: { frame: 5, value: [0.5], easing: { type: 'linear' } } });
    view.getState().selectKeyframe({ clipId: txt.id, frame: 5 });
    actions.deleteChosen(false);
    expect(clipOf(session.project, 'txt')).toMatchObject({ keyframes: {}, values: { opacity: [0.5], rotation: [90] } });
  });
});

describe('edit failures as sentences', () => {
  it.each([
    [new CommandError('batch', 'command 1 of 1 failed: rippleDelete: linked clip "x" cannot follow "y": "z" is in the way'),
      'The sound linked to a clip that would move has no room to follow it. Make room, or delete without closing the gap.'],
    [new CommandError('move', 'the result would not be a valid project:\n- sequences[0].tracks[0].clips[1]: overlaps clip "a" (starts at 50, before 100)'), 'There is no room there: clips on a track cannot overlap.'],
    [new CommandError('updateClip', 'track "V1" is locked'), 'That track is locked. Unlock it to edit it.'],
    [new CommandError('trimIn', 'clip "a" would be shorter than one frame'), 'A clip cannot be shorter than one frame.'],
    [new CommandError('slip', 'clip "a" would start before its source'), "The clip's media does not go any further."],
    [new CommandError('move', 'clip "a" would start before the sequence'), 'Clips cannot start before the sequence does.'],
    [new CommandError('addMarker', 'marker "m" already exists'), 'That edit did not work: marker "m" already exists'],
    ['moveTrack: index should be below 3, got 5', 'That edit did not work: index should be below 3, got 5'],
    [new Error('unknown edit command type "x"'), 'That edit did not work: unknown edit command type "x"'],
  ])('%s', (error, sentence) => {
    expect(editFailure(error)).toBe(sentence);
  });
});
