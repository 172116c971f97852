// The one-slot read-aloud request the voice tools take when they are free: the words and the frame
// they are for, each request numbered one after the last.
import { createStore } from 'zustand/vanilla';

export interface ReadAloudRequest {
  readonly text: string;
  readonly frame: number;
  readonly id: number;
}

const store = createStore<{ request: ReadAloudRequest | null; last: number }>(() => ({ request: null, last: 0 }));

export const readAloud = {
  ask(text: string, frame: number): void {
    const id = store.getState().last + 1;
    store.setState({ request: { text, frame, id }, last: id });
  },
  take(): ReadAloudRequest | null {
    const { request } = store.getState();
    store.setState({ request: null });
    return request;
  },
  subscribe: store.subscribe,
  peek: () => store.getState().request,
};
