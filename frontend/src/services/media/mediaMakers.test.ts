import type { VideoSample, VideoSampleSink } from 'mediabunny';
import { describe, expect, it } from 'vitest';
import { samplesThrough } from './mediaMakers';

// Frames every `step` seconds from `first`, as a sink's straight run of samples from a start time; counts what is open.
function fakeSink(first: number, step: number, count: number) {
  let open = 0;
  const sample = (timestamp: number): VideoSample => {
    open += 1;
    let closed = false;
    return {
      timestamp,
      clone: () => sample(timestamp),
      close: () => {
        if (!closed) open -= 1;
        closed = true;
      },
    } as unknown as VideoSample;
  };
  const sink = {
    samples: async function* (start = 0) {
      const from = Math.max(0, Math.floor((start - first) / step + 1e-9));
      for (let i = from; i < count; i++) yield sample(first + i * step);
    },
  } as unknown as Pick<VideoSampleSink, 'samples'>;
  return { sink, open: () => open };
}

describe('frames at times, decoded straight through', () => {
  it.each([
    ['each time gets the frame showing then', 0, 0.5, 10, [0.0005, 1.0005, 1.2, 3.9], [0, 1, 1, 3.5]],
    ['two times on one frame both get it', 0, 1, 5, [2.1, 2.9], [2, 2]],
    ['a time before the first frame gets none', 1, 1, 5, [0.5, 1.5], [null, 1]],
    ['times after the last frame get the last', 0, 1, 3, [1, 7, 9], [1, 2, 2]],
  ])('%s', async (_case, first, step, count, times, expected) => {
    const { sink, open } = fakeSink(first, step, count);
    const got: (number | null)[] = [];
    for await (const sample of samplesThrough(sink, times)) {
      got.push(sample?.timestamp ?? null);
      sample?.close();
    }
    expect(got).toEqual(expected);
    expect(open()).toBe(0);
  });
});
