import { describe, expect, it } from 'vitest';
import { BufferTarget, EncodedPacket, EncodedPacketSink, EncodedVideoPacketSource, Mp4OutputFormat, Output } from 'mediabunny';
import { FIRST_BLOCK, LARGEST_BLOCK, READS_AT_ONCE, ReadAhead, openInput } from './mediaInput';

function fileReader(size: number) {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i++) bytes[i] = (i * 31 + (i >> 8)) & 255;
  const reads: [number, number][] = [];
  const failing = new Set<number>();
  return {
    bytes, reads, failing,
    reader: {
      size: async () => size,
      read: async (_path: string, start: number, end: number) => {
        reads.push([start, end]);
        if (failing.has(start)) throw 'could not read media/a.mp4: Input/output error';
        return bytes.slice(start, Math.min(end, size));
      },
    },
  };
}

describe('reading ahead', () => {
  it('serves a run of small reads in order from few native reads that grow to the largest block', async () => {
    const size = 16 << 20;
    const file = fileReader(size);
    const ahead = new ReadAhead(file.reader, 'media/a.mp4', size);
    let wrong = 0;
    for (let at = 0; at < size; at += 65536) {
      const got = await ahead.read(at, at + 65536);
      if (!Buffer.from(got).equals(Buffer.from(file.bytes.buffer, at, 65536))) wrong++;
    }
    expect(wrong).toBe(0);
    expect(file.reads.length).toBeLessThan(20);
    expect(Math.max(...file.reads.map(([s, e]) => e - s))).toBe(LARGEST_BLOCK);
  });

  it('reads elsewhere start small again and answer the right bytes', async () => {
    const size = 8 << 20;
    const file = fileReader(size);
    const ahead = new ReadAhead(file.reader, 'media/a.mp4', size);
    for (const [start, end] of [[size - 1000, size], [12, 400], [5 << 20, (5 << 20) + 3], [size - 10, size - 9]]) {
      expect(await ahead.read(start, end)).toEqual(file.bytes.slice(start, end));
    }
    expect(file.reads[0]).toEqual([size - 1000, size]);
    expect(file.reads[1]).toEqual([12, 12 + FIRST_BLOCK]);
  });

  it('a failed native read is the failure of the read that needs it, and a later read asks again', async () => {
    const size = 4 << 20;
    const file = fileReader(size);
    const ahead = new ReadAhead(file.reader, 'media/a.mp4', size);
    file.failing.add(0);
    await expect(ahead.read(0, 100)).rejects.toBe('could not read media/a.mp4: Input/output error');
    file.failing.clear();
    expect(await ahead.read(0, 100)).toEqual(file.bytes.slice(0, 100));
  });

  it('a file shorter than its size was is a failure, not short bytes', async () => {
    const file = fileReader(1000);
    const ahead = new ReadAhead(file.reader, 'media/a.mp4', 5000);
    await expect(ahead.read(900, 1200)).rejects.toThrow('could not read media/a.mp4: the file is shorter than it was a moment ago');
  });

  it('reads a file that fits again from memory, and a read across two blocks from both', async () => {
    const size = 10 << 20;
    const file = fileReader(size);
    const ahead = new ReadAhead(file.reader, 'media/a.wav', size);
    for (let pass = 0; pass < 2; pass++) {
      for (let at = 0; at < size; at += 65536) expect(Buffer.from(await ahead.read(at, Math.min(size, at + 65536))).equals(Buffer.from(file.bytes.buffer, at, Math.min(65536, size - at)))).toBe(true);
    }
    const once = file.reads.length;
    expect(file.reads.reduce((sum, [s, e]) => sum + Math.min(e, size) - s, 0)).toBe(size);
    const across = FIRST_BLOCK - 100;
    expect(await ahead.read(across, across + 300)).toEqual(file.bytes.slice(across, across + 300));
    expect(file.reads.length).toBe(once);
  });

  it('has at most two native reads under way at once, however many inputs read', async () => {
    let running = 0;
    let most = 0;
    const reader = {
      size: async () => 1 << 20,
      read: async (_path: string, start: number, end: number) => {
        most = Math.max(most, ++running);
        await new Promise((go) => setTimeout(go, 2));
        running--;
        return new Uint8Array(end - start);
      },
    };
    const inputs = Array.from({ length: 6 }, (_, i) => new ReadAhead(reader, `media/${i}.wav`, 1 << 20));
    const got = await Promise.all(inputs.map((ahead) => ahead.read(0, 1000)));
    expect(got.map((bytes) => bytes.length)).toEqual(Array(6).fill(1000));
    expect(most).toBe(READS_AT_ONCE);
  });
});


describe('reading onward', () => {
  it('hands every packet of a file read in order back whole from few native reads', async () => {
    const target = new BufferTarget();
    const output = new Output({ format: new Mp4OutputFormat(), target });
    const video = new EncodedVideoPacketSource('vp9');
    output.addVideoTrack(video, { frameRate: 30 });
    await output.start();
    const packetBytes = (i: number) => new Uint8Array(40000 + (i % 7) * 1000).fill(i & 255);
    const count = 600;
    for (let i = 0; i < count; i++) {
      const packet = new EncodedPacket(packetBytes(i), i % 30 === 0 ? 'key' : 'delta', i / 30, 1 / 30);
      await video.add(packet, i === 0 ? { decoderConfig: { codec: 'vp09.00.10.08', codedWidth: 64, codedHeight: 64 } } : undefined);
    }
    await output.finalize();
    const file = new Uint8Array(target.buffer!);
    const reads: [number, number][] = [];
    const reader = {
      size: async () => file.length,
      read: async (_path: string, start: number, end: number) => {
        reads.push([start, end]);
        return file.slice(start, end);
      },
    };
    const input = openInput(reader, 'media/a.mp4', 'onward');
    try {
      const track = await input.getPrimaryVideoTrack();
      let index = 0;
      let wrong = 0;
      for await (const packet of new EncodedPacketSink(track!).packets()) {
        if (!Buffer.from(packet.data).equals(Buffer.from(packetBytes(index)))) wrong++;
        index++;
      }
      expect([index, wrong]).toEqual([count, 0]);
    } finally {
      input.dispose();
    }
    // About 26 MB: a read a packet would be 600 reads.
    expect(file.length).toBeGreaterThan(24e6);
    expect(reads.length).toBeLessThan(20);
    expect(reads.reduce((sum, [s, e]) => sum + e - s, 0)).toBeLessThanOrEqual(file.length);
  });
});
