import { describe, expect, it } from 'vitest';

import type { ImportOutcome } from '../project/mediaProbe';
import type { ImportedFile, MadeWriter } from '../project/projectHost';
import { keepMadeBytes, keepMadeWav, pcmBytes, wavHeader } from './madeMedia';

const kept: ImportedFile = { originalName: 'a.wav', path: 'media/a-0123456789ab.wav', bytes: 3, alreadyPresent: false, error: null };

/** A made file in memory, and the project around it. */
function fakeProject(options: { failWriteAt?: number; failDiscard?: boolean; outcome?: ImportOutcome<string> } = {}) {
  const writes: { position: number; bytes: Uint8Array }[] = [];
  const events: string[] = [];
  const writer: MadeWriter = {
    async write(position, bytes) {
      if (position === options.failWriteAt) throw 'the drive is full';
      writes.push({ position, bytes: bytes.slice() });
    },
    async finish() {
      events.push('finish');
      return kept;
    },
    async discard() {
      events.push('discard');
      if (options.failDiscard) throw 'could not delete';
    },
  };
  const project = {
    host: { media: { beginMade: async (name: string) => (events.push(`begin ${name}`), writer) } },
    async addImported(files: ImportedFile[]) {
      events.push(`import ${files.map((f) => f.path).join()}`);
      return [options.outcome ?? { kind: 'added' as const, name: 'a.wav', media: 'media-item' }];
    },
  };
  return { project, writes, events };
}

/** Byte arrays compared whole: element-by-element matching is slow on megabytes. */
const same = (a: Uint8Array, b: Uint8Array) => Buffer.from(a).equals(Buffer.from(b));

function assembled(writes: { position: number; bytes: Uint8Array }[]): Uint8Array {
  const length = Math.max(0, ...writes.map((w) => w.position + w.bytes.length));
  const out = new Uint8Array(length);
  for (const w of writes) out.set(w.bytes, w.position);
  return out;
}

describe('wavHeader', () => {
  it('describes 16-bit stereo at 48 kHz', () => {
    const header = wavHeader(2, 48000, 16, 48000);
    const view = new DataView(header.buffer);
    const text = (at: number) => String.fromCharCode(...header.subarray(at, at + 4));
    expect(header.length).toBe(44);
    expect([text(0), text(8), text(12), text(36)]).toEqual(['RIFF', 'WAVE', 'fmt ', 'data']);
    expect(view.getUint32(4, true)).toBe(192036);
    expect(view.getUint32(16, true)).toBe(16);
    expect(view.getUint16(20, true)).toBe(1);
    expect(view.getUint16(22, true)).toBe(2);
    expect(view.getUint32(24, true)).toBe(48000);
    expect(view.getUint32(28, true)).toBe(192000);
    expect(view.getUint16(32, true)).toBe(4);
    expect(view.getUint16(34, true)).toBe(16);
    expect(view.getUint32(40, true)).toBe(192000);
  });
});

describe('pcmBytes', () => {
  const read = (bytes: Uint8Array, bits: number) => {
    const view = new DataView(bytes.buffer);
    const values: number[] = [];
    for (let at = 0; at < bytes.length; at += bits / 8) {
      values.push(bits === 16 ? view.getInt16(at, true) : (view.getUint8(at) | (view.getUint8(at + 1) << 8) | (view.getInt8(at + 2) << 16)));
    }
    return values;
  };

  it.each([
    [16, [1, -1, 0, 2, -2, 0.5, -0.5, 1 / 65536, -1 / 65536], [32767, -32768, 0, 32767, -32768, 16384, -16384, 1, 0]],
    [24, [1, -1, 0, 2, -2, 0.5, -0.5], [8388607, -8388608, 0, 8388607, -8388608, 4194304, -4194304]],
  ])('scales, rounds halves upward and clamps at %i bits', (bits, samples, expected) => {
    expect(read(pcmBytes([samples], bits, 0, samples.length), bits)).toEqual(expected);
  });

  it('interleaves channels, writes a missing sample as silence and keeps to the frames asked for', () => {
    const left = [0.25, 0.5, 0.75];
    const right = [-0.25];
    expect(read(pcmBytes([left, right], 16, 0, 3), 16)).toEqual([8192, -8192, 16384, 0, 24576, 0]);
    expect(read(pcmBytes([left, right], 16, 1, 3), 16)).toEqual([16384, 0, 24576, 0]);
    expect(Array.from(pcmBytes([[-1]], 24, 0, 1))).toEqual([0x00, 0x00, 0x80]);
    expect(Array.from(pcmBytes([[1]], 24, 0, 1))).toEqual([0xff, 0xff, 0x7f]);
  });
});

describe('keepMadeBytes', () => {
  it('writes in 1 MiB pieces in order, finishes and hands the file to the import', async () => {
    const bytes = new Uint8Array(2 * 1048576 + 5).map((_, i) => i % 251);
    const { project, writes, events } = fakeProject();
    expect(await keepMadeBytes(project, 'a.png', bytes)).toBe('media-item');
    expect(writes.map((w) => [w.position, w.bytes.length])).toEqual([[0, 1048576], [1048576, 1048576], [2097152, 5]]);
    expect(same(assembled(writes), bytes)).toBe(true);
    expect(events).toEqual(['begin a.png', 'finish', `import ${kept.path}`]);
  });

  it('sends no write for an empty array', async () => {
    const { project, writes, events } = fakeProject();
    await keepMadeBytes(project, 'a.png', new Uint8Array());
    expect(writes).toEqual([]);
    expect(events).toEqual(['begin a.png', 'finish', `import ${kept.path}`]);
  });

  it.each([
    [{ kind: 'already', name: 'a', media: 'earlier-item' } as const, 'earlier-item'],
    [{ kind: 'refused', name: 'a', reason: 'no' } as const, null],
  ])('answers the media of the outcome %o', async (outcome, expected) => {
    const { project } = fakeProject({ outcome });
    expect(await keepMadeBytes(project, 'a.png', new Uint8Array(3))).toBe(expected);
  });

  it('discards after a failure and throws the first error even when the discard fails', async () => {
    const { project, events } = fakeProject({ failWriteAt: 1048576, failDiscard: true });
    await expect(keepMadeBytes(project, 'a.png', new Uint8Array(1048577))).rejects.toBe('the drive is full');
    expect(events).toEqual(['begin a.png', 'discard']);
  });
});

describe('keepMadeWav', () => {
  it('writes the header at 0 and the samples in pieces of 65536 frames after it', async () => {
    const frames = 65536 + 10;
    const left = Float32Array.from({ length: frames }, (_, i) => Math.sin(i / 10));
    const right = Float32Array.from({ length: frames }, (_, i) => Math.cos(i / 10));
    const { project, writes } = fakeProject();
    expect(await keepMadeWav(project, 'take.wav', [left, right], 44100, 24)).toBe('media-item');
    expect(writes.map((w) => [w.position, w.bytes.length])).toEqual([[0, 44], [44, 65536 * 6], [44 + 65536 * 6, 60]]);
    const file = assembled(writes);
    expect(file.subarray(0, 44)).toEqual(wavHeader(2, 44100, 24, frames));
    expect(same(file.subarray(44), pcmBytes([left, right], 24, 0, frames))).toBe(true);
  });

  it('writes only a header for no channels or no frames, and refuses other bit depths before beginning', async () => {
    const { project, writes, events } = fakeProject();
    await keepMadeWav(project, 'silence.wav', [], 48000);
    expect(writes.map((w) => w.position)).toEqual([0]);
    await expect(keepMadeWav(project, 'odd.wav', [[0]], 48000, 8 as 16)).rejects.toThrow(RangeError);
    expect(events.filter((e) => e.startsWith('begin'))).toEqual(['begin silence.wav']);
  });
});
