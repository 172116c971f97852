// The one-slot read-aloud request the voice tools take when they are free: the words and the frame
// they are for. A request numbers one past the one it replaces while that still waits, else 1.
import { createStore } from 'zustand/vanilla';

export interface ReadAloudRequest {
  readonly text: string;
  readonly frame: number;
  readonly id: number;
}

const store = createStore<{ request: ReadAloudRequest | null }>(() => ({ request: null }));

export const readAloud = {
  ask(text: string, frame: number): void {
    const waiting = store.getState().request;
    store.setState({ request: { text, frame, id: waiting === null ? 1 : waiting.id + 1 } });
  },
  /** The waiting request, emptying the slot; null when none waits. */
  take(): ReadAloudRequest | null {
    const { request } = store.getState();
    if (request !== null) store.setState({ request: null });
    return request;
  },
  subscribe: store.subscribe,
  peek: () => store.getState().request,
};
