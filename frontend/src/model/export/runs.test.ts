import { describe, expect, it } from 'vitest';
import { exportWorkers, planRuns, runFrames } from './runs';
import { BAD_AVCC, avcCodecString, inbandParameterSets, sameDecoderConfig } from './avcConfig';

describe('runs of a parallel export', () => {
  it.each([
    // 60 s at 30 fps over five workers: six groups each, well within the budget.
    [1800, 60, 5, 12e6, 30, 360],
    // 4K at 40 Mbit/s: two runs a worker ahead must fit 256 MiB, so runs are two groups long.
    [1800, 60, 5, 40e6, 30, 120],
    // A short export still gets whole groups, at least one.
    [45, 60, 5, 12e6, 30, 60],
  ])('%i frames in groups of %i over %i workers at %i bit/s and %i fps run %i frames at most', (frames, group, workers, bitrate, fps, longest) => {
    expect(runFrames(frames, group, workers, bitrate, fps)).toBe(longest);
  });

  it.each([
    // 15 cores and the 8 GiB the browser tells at most: the memory holds 8 workers.
    [15, 8, 8],
    [8, 8, 5],
    [15, 2, 2],
    // Two cores, memory unknown, or little of it: still one.
    [2, 8, 1],
    [6, null, 2],
    [8, 0.5, 1],
  ])('%i cores and %s GiB give %i workers', (cores, memory, workers) => {
    expect(exportWorkers(cores, memory)).toBe(workers);
  });

  it('joins whole groups drawn alike, up to the longest run, and gives a group with one device frame to the device', () => {
    expect(planRuns(310, 60, 120, (p) => p !== 130)).toEqual([
      { from: 0, to: 120, onProcessor: true },
      { from: 120, to: 180, onProcessor: false },
      { from: 180, to: 300, onProcessor: true },
      { from: 300, to: 310, onProcessor: true },
    ]);
    expect(planRuns(0, 60, 120, () => true)).toEqual([]);
  });
});

describe('decoder configurations of the runs', () => {
  const record = Uint8Array.from([1, 0x64, 0, 0x28, 0xff, 0xe1, 0, 4, 0x67, 1, 2, 3, 1, 0, 2, 0x68, 9]);
  const config = (description: Uint8Array): VideoDecoderConfig => ({ codec: 'avc1.640028', codedWidth: 1920, codedHeight: 1080, description });

  it('puts the parameter sets in front of a key frame with the record length size', () => {
    expect([...inbandParameterSets(record)]).toEqual([0, 0, 0, 4, 0x67, 1, 2, 3, 0, 0, 0, 2, 0x68, 9]);
    const short = Uint8Array.from(record);
    short[4] = 0xfd; // two-byte lengths
    expect([...inbandParameterSets(short)]).toEqual([0, 4, 0x67, 1, 2, 3, 0, 2, 0x68, 9]);
  });

  it.each([record.subarray(0, 10), record.subarray(0, 12), Uint8Array.from([0, ...record.subarray(1)]), undefined])('refuses a record it cannot read (%#)', (bad) => {
    expect(() => inbandParameterSets(bad)).toThrow(BAD_AVCC);
  });

  it('tells configurations apart by their bytes, not their buffers', () => {
    expect(sameDecoderConfig(config(record), config(Uint8Array.from(record)))).toBe(true);
    const other = Uint8Array.from(record);
    other[10] = 7;
    expect(sameDecoderConfig(config(record), config(other))).toBe(false);
    expect(sameDecoderConfig(config(record), { ...config(record), codedWidth: 1280 })).toBe(false);
  });

  it('names the lowest level that holds the frame and the rate', () => {
    expect(avcCodecString(1920, 1080, 12e6)).toBe('avc1.640028');
    expect(avcCodecString(1280, 720, 2.5e6)).toBe('avc1.64001f');
    expect(avcCodecString(3840, 2160, 40e6)).toBe('avc1.640033');
  });
});
