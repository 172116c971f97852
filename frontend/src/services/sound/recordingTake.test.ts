import { describe, expect, it } from 'vitest';
import type { ImportOutcome } from '../project/mediaProbe';
import type { ImportedFile } from '../project/projectHost';
import { RecordingTake } from './recordingTake';

/** A made-file host in memory: the bytes written, and whether the file was finished or discarded. */
function madeHost(failAt: number | null = null) {
  const file = { bytes: new Uint8Array(0), finished: false, discarded: false, writes: 0 };
  const project = {
    host: {
      media: {
        beginMade: async () => ({
          write: async (position: number, bytes: Uint8Array) => {
            file.writes += 1;
            if (file.writes === failAt) throw new Error('the disk is full');
            await new Promise((resolve) => setTimeout(resolve, Math.random() * 3));
            const grown = new Uint8Array(Math.max(file.bytes.length, position + bytes.length));
            grown.set(file.bytes);
            grown.set(bytes, position);
            file.bytes = grown;
          },
          finish: async () => {
            file.finished = true;
            return { path: 'media/Voice-over 1.wav' } as unknown as ImportedFile;
          },
          discard: async () => {
            file.discarded = true;
          },
        }),
      },
    },
    addImported: async (): Promise<ImportOutcome<string>[]> => [{ kind: 'added', media: 'the take' } as unknown as ImportOutcome<string>],
  };
  return { file, project };
}

describe('RecordingTake', () => {
  it('writes 3 s at 48 kHz as a 24-bit mono WAV of 44 + 432000 bytes, without the latency samples', async () => {
    const { file, project } = madeHost();
    const take = await RecordingTake.begin(project, 'Voice-over 1.wav', 48000, 0.01);
    const first = new Float32Array(4096).fill(0.25);
    first.fill(0.9, 0, 480);
    take.push(first);
    for (let i = 1; i < 35; i++) take.push(new Float32Array(4096).fill(0.25));
    take.push(new Float32Array(144000 + 480 - 35 * 4096).fill(-0.5));
    const result = await take.end();
    expect(result).toEqual({ media: 'the take', seconds: 3 });
    expect(file.bytes.length).toBe(44 + 432000);
    const view = new DataView(file.bytes.buffer);
    expect([view.getUint16(22, true), view.getUint32(24, true), view.getUint32(28, true), view.getUint16(32, true), view.getUint16(34, true)]).toEqual([1, 48000, 144000, 3, 24]);
    expect(view.getUint32(40, true)).toBe(432000);
    // The latency's 480 samples (0.9) are not in the take; the last samples are −0.5 in two's complement.
    const sample = (at: number) => file.bytes[at] | (file.bytes[at + 1] << 8) | (file.bytes[at + 2] << 16);
    expect(sample(44)).toBe(Math.round(0.25 * 2 ** 23));
    expect(sample(44 + 432000 - 3)).toBe(2 ** 24 - 2 ** 22);
    expect(file.finished).toBe(true);
  });

  it('leaves no file for a take with no samples', async () => {
    const { file, project } = madeHost();
    const take = await RecordingTake.begin(project, 'Voice-over 1.wav', 48000, 0);
    expect(await take.end()).toEqual({ media: null, seconds: 0 });
    expect([file.finished, file.discarded]).toEqual([false, true]);
  });

  it('keeps recording past a failed write and fails at the end, after discarding the file', async () => {
    const { file, project } = madeHost(2);
    const take = await RecordingTake.begin(project, 'Voice-over 1.wav', 48000, 0);
    take.push(new Float32Array(4096));
    take.push(new Float32Array(4096));
    expect(take.written).toBe(8192);
    await expect(take.end()).rejects.toThrow('the disk is full');
    expect([file.finished, file.discarded]).toEqual([false, true]);
  });
});
