// Readers of NumPy's .npz archives (a ZIP of .npy arrays) and of single .npy arrays, for the types the
// motion pack uses. Every failure is an error naming the file; nothing is partly read.
import { InflateError, inflateRaw } from './inflate';

export type NpyData = Int16Array | Int32Array | Float32Array | Float64Array;

export interface NpyArray {
  shape: number[];
  data: NpyData;
}

export class NpzError extends Error {}

/** Largest inflated entry and largest archive total that are read at all. */
export const NPZ_MAX_ENTRY_BYTES = 64 * 1024 * 1024;
export const NPZ_MAX_TOTAL_BYTES = 256 * 1024 * 1024;

const DTYPES: Record<string, { size: number; make: (buffer: ArrayBuffer) => NpyData }> = {
  '<i2': { size: 2, make: (b) => new Int16Array(b) },
  '<i4': { size: 4, make: (b) => new Int32Array(b) },
  '<f4': { size: 4, make: (b) => new Float32Array(b) },
  '<f8': { size: 8, make: (b) => new Float64Array(b) },
};

const fail = (reason: string): never => {
  throw new NpzError(`the .npz file ${reason}`);
};

/** One .npy array; `name` names it in failures. */
export function readNpy(bytes: Uint8Array, name: string): NpyArray {
  const magic = [0x93, 0x4e, 0x55, 0x4d, 0x50, 0x59];
  if (bytes.length < 10 || magic.some((b, i) => bytes[i] !== b)) fail(`holds ${name}, which is not an .npy`);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const major = bytes[6];
  const headerLength = major === 1 ? view.getUint16(8, true) : bytes.length >= 12 ? view.getUint32(8, true) : -1;
  const headerStart = major === 1 ? 10 : 12;
  if (headerLength < 0 || headerStart + headerLength > bytes.length) fail(`has ${name} with a header it cannot read`);
  let header = '';
  for (let i = headerStart; i < headerStart + headerLength; i++) header += String.fromCharCode(bytes[i]);
  const descr = /'descr'\s*:\s*'([^']*)'/.exec(header);
  const fortran = /'fortran_order'\s*:\s*(True|False)/.exec(header);
  const shapeText = /'shape'\s*:\s*\(([^)]*)\)/.exec(header);
  if (!descr || !fortran || !shapeText) return fail(`has ${name} with a header it cannot read`);
  const dtype = DTYPES[descr[1]];
  if (!dtype) fail(`has ${name} of type ${descr[1]}, which is not read here`);
  if (fortran[1] === 'True') fail(`has ${name} in Fortran order, which is not read here`);
  const shape: number[] = [];
  for (const part of shapeText[1].split(',')) {
    const text = part.trim();
    if (text === '') continue;
    if (!/^\d+$/.test(text)) fail(`has ${name} with a header it cannot read`);
    shape.push(Number(text));
  }
  const count = shape.reduce((a, b) => a * b, 1);
  const start = headerStart + headerLength;
  if (bytes.length - start < count * dtype.size) fail(`has ${name} cut short`);
  const copy = bytes.slice(start, start + count * dtype.size);
  return { shape, data: dtype.make(copy.buffer) };
}

/** Every array of an .npz archive by entry name without ".npy". */
export function readNpz(bytes: Uint8Array): Map<string, NpyArray> {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const u16 = (at: number): number => (at + 2 <= bytes.length ? view.getUint16(at, true) : fail('has a broken zip directory'));
  const u32 = (at: number): number => (at + 4 <= bytes.length ? view.getUint32(at, true) : fail('has a broken zip directory'));
  let end = -1;
  for (let at = bytes.length - 22; at >= Math.max(0, bytes.length - 22 - 65535); at--) {
    if (view.getUint32(at, true) === 0x06054b50) {
      end = at;
      break;
    }
  }
  if (end < 0) fail('has no zip directory');
  const count = u16(end + 10);
  let at = u32(end + 16);
  const names = new TextDecoder('utf-8');
  const arrays = new Map<string, NpyArray>();
  let total = 0;
  for (let i = 0; i < count; i++) {
    if (u32(at) !== 0x02014b50) fail('has a broken zip directory');
    const method = u16(at + 10);
    const packedSize = u32(at + 20);
    const size = u32(at + 24);
    const nameLength = u16(at + 28);
    const local = u32(at + 42);
    if (at + 46 + nameLength > bytes.length) fail('has a broken zip directory');
    const name = names.decode(bytes.subarray(at + 46, at + 46 + nameLength));
    at += 46 + nameLength + u16(at + 30) + u16(at + 32);
    if (local + 30 > bytes.length || view.getUint32(local, true) !== 0x04034b50) fail(`has a broken entry, ${name}`);
    const dataStart = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
    if (dataStart + packedSize > bytes.length) fail(`has a broken entry, ${name}`);
    const packed = bytes.subarray(dataStart, dataStart + packedSize);
    total += size;
    if (size > NPZ_MAX_ENTRY_BYTES || total > NPZ_MAX_TOTAL_BYTES) fail(`has ${name} too large to read`);
    let data: Uint8Array;
    if (method === 0) {
      data = packed;
    } else if (method === 8) {
      try {
        data = inflateRaw(packed, size);
      } catch (error) {
        if (!(error instanceof InflateError)) throw error;
        return fail(`has ${name} of the wrong size`);
      }
    } else {
      return fail(`packs ${name} in a way not read here`);
    }
    if (data.length !== size) fail(`has ${name} of the wrong size`);
    const key = name.endsWith('.npy') ? name.slice(0, -4) : name;
    arrays.set(key, readNpy(data, key));
  }
  return arrays;
}
