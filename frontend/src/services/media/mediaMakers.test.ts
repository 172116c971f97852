import type { VideoSample, VideoSampleSink } from 'mediabunny';
import { describe, expect, it } from 'vitest';
import { samplesInLanes } from './mediaMakers';

// A sink whose decoders answer each time with a sample of that time (none before `first`); records what each decoder
// was asked for, whether it was ended, and what is open.
function fakeSink(first = 0) {
  let open = 0;
  const asked: number[][] = [];
  const ended: boolean[] = [];
  const sample = (timestamp: number): VideoSample => {
    open += 1;
    let closed = false;
    return {
      timestamp,
      close: () => {
        if (!closed) open -= 1;
        closed = true;
      },
    } as unknown as VideoSample;
  };
  const sink = {
    samplesAtTimestamps(times: readonly number[]) {
      const lane = asked.push([...times]) - 1;
      ended.push(false);
      const samples = (async function* () {
        for (const t of times) yield t < first ? null : sample(t);
      })();
      // Like the library's, a decoder is ended by `return` whether or not it was read from.
      const end = samples.return.bind(samples);
      samples.return = (value) => {
        ended[lane] = true;
        return end(value);
      };
      return samples;
    },
  } as unknown as Pick<VideoSampleSink, 'samplesAtTimestamps'>;
  return { sink, asked, ended, open: () => open };
}

async function take(source: AsyncGenerator<VideoSample | null>, count = Infinity): Promise<(number | null)[]> {
  const got: (number | null)[] = [];
  for await (const sample of source) {
    got.push(sample?.timestamp ?? null);
    sample?.close();
    if (got.length >= count) break;
  }
  return got;
}

describe('filmstrip frames decoded in lanes', () => {
  it.each([
    ['runs are dealt in turn to the decoders', [0, 1, 2, 3, 4, 5, 6], [0, 0, 2, 2, 4, 6, 6], 2, [[0, 1, 4], [2, 3, 5, 6]]],
    ['fewer runs than decoders use as many decoders as runs', [0, 1, 2], [0, 0, 2], 4, [[0, 1], [2]]],
    ['one decoder takes every run', [0, 1, 2], [0, 2, 4], 1, [[0, 1, 2]]],
    ['times without a key frame make one run', [0, 1, 2, 3], [-1, -1, 2, 2], 3, [[0, 1], [2, 3]]],
  ])('%s, and the samples come back in the order of the times', async (_case, times, keys, lanes, expected) => {
    const { sink, asked, ended, open } = fakeSink();
    expect(await take(samplesInLanes(sink, times, keys, lanes))).toEqual(times);
    expect(asked).toEqual(expected);
    expect(ended.every(Boolean)).toBe(true);
    expect(open()).toBe(0);
  });

  it('passes on a time that has no frame as none', async () => {
    const { sink } = fakeSink(2);
    expect(await take(samplesInLanes(sink, [1, 2, 3], [-1, 2, 2], 2))).toEqual([null, 2, 3]);
  });

  it('ends every decoder when the frames stop being taken', async () => {
    const { sink, asked, ended } = fakeSink();
    expect(await take(samplesInLanes(sink, [0, 1, 2, 3, 4, 5], [0, 1, 2, 3, 4, 5], 3), 2)).toEqual([0, 1]);
    expect(asked.length).toBe(3);
    expect(ended).toEqual([true, true, true]);
  });
});
