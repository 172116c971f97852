// @vitest-environment happy-dom
import { act } from 'react';
import { describe, expect, it } from 'vitest';
import { rootForEachTest } from '../../ui/testRoot';
import type { Timer } from './autosave';
import { createEditorStore, type EditorStore } from './editorStore';
import { fakeHost } from './fakeHost';
import { useProjectOf } from './useProject';

const quietTimer: Timer = { setInterval: () => 0, clearInterval: () => {} };

function Title({ store, drawn }: { store: EditorStore; drawn: string[] }) {
  const dirty = useProjectOf(store, (s) => s?.dirty ?? null);
  const tracks = useProjectOf(store, (s) => s?.mainSequence.tracks.map((t) => t.name).join(',') ?? 'none');
  const text = `${tracks} ${dirty === null ? 'closed' : dirty ? 'unsaved' : 'saved'}`;
  drawn.push(text);
  return <p>{text}</p>;
}

describe('useProjectOf', () => {
  const { render } = rootForEachTest();

  it('redraws when the chosen values of the open project change, and follows the project that is open', async () => {
    const store = createEditorStore(fakeHost(), { timer: quietTimer });
    const drawn: string[] = [];
    render(<Title store={store} drawn={drawn} />);
    await act(() => store.getState().createProject('Trip'));
    const session = store.getState().session!;
    const before = drawn.length;
    act(() => session.openCompound({ sequenceId: 'none', clipId: 'c' }));
    expect(drawn.length).toBe(before);
    act(() => {
      session.history.execute({ sequenceId: session.mainSequence.id, type: 'renameTrack', trackId: session.mainSequence.tracks[0].id, name: 'Main' });
    });
    expect(document.body.textContent).toMatch(/^Main,.* unsaved$/);
    await act(() => store.getState().save());
    expect(document.body.textContent).toMatch(/^Main,.* saved$/);
    await act(() => store.getState().closeProject());
    expect(document.body.textContent).toBe('none closed');
  });
});
