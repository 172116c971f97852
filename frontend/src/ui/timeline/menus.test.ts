import { describe, expect, it } from 'vitest';
import { History } from '../../model/edit/history';
import { editProject } from '../../model/edit/fixtures/editProject';
import { createTimelineView } from '../../model/timeline/viewState';
import type { EditorProject } from '../../services/project/editorProject';
import type { MenuEntry, MenuItem, MenuSubmenu } from '../kit';
import { createTimelineActions } from '../editor/actions';
import { clipMenu, laneMenu, tidy, trackMenu, type MenuHooks } from './menus';

function menuContext(selection: string[], playhead = 0) {
  const history = new History(editProject());
  const session = { history, get project() { return history.project; }, get sequence() { return history.project.sequences[0]; }, opened: [] } as unknown as EditorProject;
  const view = createTimelineView({ selection: new Set(selection), playhead });
  let n = 0;
  const actions = createTimelineActions({ view, session: () => session, newId: () => `n${(n += 1)}` });
  const hooks: MenuHooks = {
    renameClip: () => {}, otherSpeed: () => {}, renameTrack: () => {}, showInMedia: () => {}, properties: () => {},
    setSize: () => {}, sizeOf: () => 'medium', translateCaptions: () => {},
  };
  return { history, view, m: { project: history.project, sequence: history.project.sequences[0], view: view.getState(), actions, hooks } };
}

const labels = (entries: readonly MenuEntry[]) => entries.map((e) => (e.kind === 'separator' ? '-' : e.label));
const entry = (entries: readonly MenuEntry[], label: string) => entries.find((e) => e.kind !== 'separator' && e.label === label) as MenuItem;
const submenu = (entries: readonly MenuEntry[], label: string) => entries.find((e) => e.kind === 'submenu' && e.label === label) as MenuSubmenu;

describe('the context menus', () => {
  it('drops separators at the ends and where two meet', () => {
    const sep = { kind: 'separator' } as const;
    expect(labels(tidy([sep, { label: 'A' }, sep, null, sep, { label: 'B' }, sep]))).toEqual(['A', '-', 'B']);
  });

  it('offers a linked video clip its speed, freeze frame, flips and detach, with split off outside it', () => {
    const { m } = menuContext(['a'], 150);
    const entries = clipMenu(m, 'a');
    expect(labels(entries)).toEqual(expect.arrayContaining(['Speed', 'Play backwards', 'Freeze frame', 'Flip horizontally', 'Detach audio', 'Add transition', 'Show in the media bin']));
    expect(labels(entries)).not.toContain('Open');
    expect(entry(entries, 'Split at the playhead').disabled).toBe(true);
    expect(entry(entries, 'Freeze frame').disabled).toBe(true);
    expect(entry(entries, 'Paste').disabled).toBe(true);
    const speed = submenu(entries, 'Speed');
    expect(labels(speed.entries)).toEqual(['0.25×', '0.5×', '0.75×', '1×', '1.25×', '1.5×', '2×', '4×', '-', 'Other speed…']);
    expect(speed.entries.filter((e) => e.kind !== 'separator' && 'checked' in e && e.checked).map((e) => (e as { label: string }).label)).toEqual(['1×']);
  });

  it('offers a compound clip Open and Break apart, and a sound clip its volume at the playhead', () => {
    expect(labels(clipMenu(menuContext(['cc']).m, 'cc'))).toEqual(expect.arrayContaining(['Open', 'Break apart']));
    const sound = clipMenu(menuContext(['as'], 10).m, 'as');
    expect(labels(sound)).toContain('Volume (0.0 dB)');
    expect(labels(sound)).not.toContain('Flip horizontally');
  });

  it('acts: a menu item runs its edit through the history', () => {
    const { m, history } = menuContext(['a'], 40);
    entry(clipMenu(m, 'a'), 'Split at the playhead').onSelect!();
    expect(history.undoDepth).toBe(1);
    expect(history.project.sequences[0].tracks[0].clips.map((c) => c.duration)).toEqual([40, 60, 50, 50, 40]);
    expect(history.project.sequences[0].tracks[2].clips.map((c) => c.duration)).toEqual([60]);
  });

  it('greys out what a locked track or a missing range cannot do', () => {
    const { m } = menuContext([]);
    const locked = trackMenu(m, 'lk');
    expect([entry(locked, 'Delete track').disabled, entry(locked, 'Move down').disabled, entry(locked, 'Paste on this track').disabled]).toEqual([true, false, true]);
    expect(entry(trackMenu(m, 'v1'), 'Move up').disabled).toBe(true);
    expect(labels(trackMenu(m, 'a1'))).toEqual(expect.arrayContaining(['Muted', 'Solo']));
    const lane = laneMenu(m, 'v2', 500);
    expect([entry(lane, 'Lift in to out').disabled, entry(lane, 'Extract in to out').disabled]).toEqual([true, true]);
  });
});
