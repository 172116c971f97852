// The playhead as the inspector reads it: at once while paused, at most every 100 ms while playing.

import { useEffect, useState } from 'react';
import { useTimelineViewStore } from '../editor/TimelineView';

export const PLAYING_READ_MS = 100;

export function usePlayhead(): number {
  const store = useTimelineViewStore();
  const [frame, setFrame] = useState(() => store.getState().playhead);
  useEffect(() => {
    let last = 0;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const read = () => {
      timer = null;
      last = performance.now();
      setFrame(store.getState().playhead);
    };
    const stop = store.subscribe((state, before) => {
      if (state.playhead === before.playhead && state.playing === before.playing) return;
      if (!state.playing) {
        if (timer !== null) clearTimeout(timer);
        read();
        return;
      }
      const since = performance.now() - last;
      if (since >= PLAYING_READ_MS) read();
      else timer ??= setTimeout(read, PLAYING_READ_MS - since);
    });
    read();
    return () => {
      stop();
      if (timer !== null) clearTimeout(timer);
    };
  }, [store]);
  return frame;
}
