import { readFileSync } from 'node:fs';
import { constants, createDeflateRaw, deflateRawSync } from 'node:zlib';
import { describe, expect, it } from 'vitest';
import { NPZ_MAX_ENTRY_BYTES, readNpy, readNpz } from './npz';

const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`./fixtures/${name}`, import.meta.url)));

/** A one-entry ZIP with the given method and sizes as declared. */
function zipOf(name: string, packed: Uint8Array, method: number, size: number): Uint8Array {
  const n = new TextEncoder().encode(name);
  const local = new Uint8Array(30 + n.length);
  const lv = new DataView(local.buffer);
  lv.setUint32(0, 0x04034b50, true);
  lv.setUint16(26, n.length, true);
  local.set(n, 30);
  const dir = new Uint8Array(46 + n.length);
  const dv = new DataView(dir.buffer);
  dv.setUint32(0, 0x02014b50, true);
  dv.setUint16(10, method, true);
  dv.setUint32(20, packed.length, true);
  dv.setUint32(24, size, true);
  dv.setUint16(28, n.length, true);
  dir.set(n, 46);
  const end = new Uint8Array(22);
  const ev = new DataView(end.buffer);
  ev.setUint32(0, 0x06054b50, true);
  ev.setUint16(10, 1, true);
  ev.setUint32(16, local.length + packed.length, true);
  return new Uint8Array([...local, ...packed, ...dir, ...end]);
}

const npyOf = (header: string, data: Uint8Array) => {
  const h = new TextEncoder().encode(header);
  const out = new Uint8Array(10 + h.length + data.length);
  out.set([0x93, 0x4e, 0x55, 0x4d, 0x50, 0x59, 1, 0, h.length & 0xff, h.length >> 8]);
  out.set(h, 10);
  out.set(data, 10 + h.length);
  return out;
};

describe('readNpz', () => {
  it('reads a compressed archive written by NumPy', () => {
    const arrays = readNpz(fixture('clip.npz'));
    expect([...arrays.keys()].sort()).toEqual(['d.demo', 'j.demo', 'r.demo']);
    const j = arrays.get('j.demo')!;
    expect(j.shape).toEqual([3, 18, 2]);
    expect(j.data).toBeInstanceOf(Int16Array);
    expect(j.data[0]).toBe(-200);
    expect(j.data[107]).toBe(107 * 7 - 200);
    expect(arrays.get('d.demo')!.data[53]).toBe(33);
    expect([...arrays.get('r.demo')!.data]).toEqual([0, 1500, -32768]);
  });

  it('reads stored entries of every read type, an empty shape counting one element', () => {
    const arrays = readNpz(fixture('stored.npz'));
    expect([...arrays.get('f4')!.data]).toEqual([1.5, -2.25]);
    expect(arrays.get('f8')!.shape).toEqual([1, 2]);
    expect(arrays.get('f8')!.data[0]).toBe(1e300);
    expect(Object.is(arrays.get('f8')!.data[1], -0)).toBe(true);
    expect(arrays.get('i4')).toEqual({ shape: [], data: new Int32Array([7]) });
  });

  const clip = fixture('clip.npz');
  const withU32 = (bytes: Uint8Array, at: number, value: number) => {
    const copy = bytes.slice();
    new DataView(copy.buffer).setUint32(at, value, true);
    return copy;
  };
  const dirAt = new DataView(clip.buffer, clip.byteOffset).getUint32(clip.length - 22 + 16, true);
  const big = new Uint8Array(NPZ_MAX_ENTRY_BYTES + 1024);

  it.each([
    ['not a zip', new Uint8Array(100), 'the .npz file has no zip directory'],
    ['shorter than a directory end', new Uint8Array(5), 'the .npz file has no zip directory'],
    ['another compression method', fixture('bzip2.npz'), 'the .npz file packs a.npy in a way not read here'],
    ['cut in the middle', clip.slice(0, 300), 'the .npz file has no zip directory'],
    ['a directory pointing past the end', withU32(clip, clip.length - 22 + 16, 0x7fffffff), 'the .npz file has a broken zip directory'],
    ['a broken directory entry', withU32(clip, dirAt, 0x12345678), 'the .npz file has a broken zip directory'],
    ['a local header elsewhere', withU32(clip, dirAt + 42, 5), 'the .npz file has a broken entry, j.demo.npy'],
    ['a declared size of 2 GiB', withU32(clip, dirAt + 24, 0x80000000), 'the .npz file has j.demo.npy too large to read'],
    ['a declared size one byte short', withU32(clip, dirAt + 24, new DataView(clip.buffer).getUint32(dirAt + 24, true) - 1), 'the .npz file has j.demo.npy of the wrong size'],
    ['broken deflate data', zipOf('a.npy', new Uint8Array([0xff, 0xff, 0xff]), 8, 10), 'the .npz file has a.npy of the wrong size'],
    ['a zip bomb', zipOf('a.npy', deflateRawSync(big), 8, big.length), 'the .npz file has a.npy too large to read'],
  ])('refuses %s', (_, bytes, message) => {
    expect(() => readNpz(bytes)).toThrow(message);
  });

  it('refuses an entry whose declared count says 65535 in a short directory', () => {
    const copy = clip.slice();
    new DataView(copy.buffer).setUint16(copy.length - 22 + 10, 65535, true);
    expect(() => readNpz(copy)).toThrow('the .npz file has a broken zip directory');
  });

  it('inflates stored and compressed blocks mixed in one entry', async () => {
    let seed = 7;
    const noise = Uint8Array.from({ length: 200000 }, () => (seed = (seed * 1103515245 + 12345) >>> 0) >>> 24);
    const body = new Uint8Array(400000);
    body.set(noise, 0);
    body.set(noise.subarray(0, 50000), 300000);
    const data = npyOf("{'descr': '<i2', 'fortran_order': False, 'shape': (200000,), }", body);
    const read = readNpz(zipOf('m.npy', deflateRawSync(data, { level: 1 }), 8, data.length)).get('m')!;
    const bytes = new Uint8Array(read.data.buffer);
    expect(bytes.length).toBe(body.length);
    expect(bytes.findIndex((b, i) => b !== body[i])).toBe(-1);
    // A flush puts an empty stored block right after compressed data.
    const half = data.length >> 1;
    const flushed = await new Promise<Buffer>((resolve) => {
      const parts: Buffer[] = [];
      const z = createDeflateRaw();
      z.on('data', (c: Buffer) => parts.push(c)).on('end', () => resolve(Buffer.concat(parts)));
      z.write(data.subarray(0, half));
      z.flush(constants.Z_SYNC_FLUSH, () => z.end(data.subarray(half)));
    });
    expect(readNpz(zipOf('f.npy', flushed, 8, data.length)).get('f')!.data.length).toBe(200000);
  });

  it('reads a deflated entry made by another writer', () => {
    const data = npyOf("{'descr': '<f4', 'fortran_order': False, 'shape': (2,), }", new Uint8Array(new Float32Array([0.5, 8]).buffer));
    expect([...readNpz(zipOf('x.npy', deflateRawSync(data), 8, data.length)).get('x')!.data]).toEqual([0.5, 8]);
    expect([...readNpz(zipOf('y.npy', data, 0, data.length)).get('y')!.data]).toEqual([0.5, 8]);
  });
});

describe('readNpy', () => {
  it('reads version 2 with its 32-bit header length', () => {
    expect(readNpy(fixture('v2.npy'), 'v2')).toEqual({ shape: [2], data: new Int16Array([3, -4]) });
  });

  it.each([
    ['no magic', new TextEncoder().encode('NUMPY but not quite'), 'the .npz file holds a, which is not an .npy'],
    ['|u1 as NumPy writes bytes', fixture('u1.npy'), 'the .npz file has a of type |u1, which is not read here'],
    ['<u1', npyOf("{'descr': '<u1', 'fortran_order': False, 'shape': (2,), }", new Uint8Array(2)), 'the .npz file has a of type <u1, which is not read here'],
    ['Fortran order', fixture('fortran.npy'), 'the .npz file has a in Fortran order, which is not read here'],
    ['no shape', npyOf("{'descr': '<i2', 'fortran_order': False}", new Uint8Array(4)), 'the .npz file has a with a header it cannot read'],
    ['a header longer than the file', fixture('v2.npy').slice(0, 40), 'the .npz file has a with a header it cannot read'],
    ['fewer data than the shape', npyOf("{'descr': '<i2', 'fortran_order': False, 'shape': (3, 18), }", new Uint8Array(100)), 'the .npz file has a cut short'],
    ['a huge shape', npyOf("{'descr': '<f8', 'fortran_order': False, 'shape': (4294967296, 4294967296), }", new Uint8Array(8)), 'the .npz file has a cut short'],
  ])('refuses %s', (_, bytes, message) => {
    expect(() => readNpy(bytes, 'a')).toThrow(message);
  });
});
