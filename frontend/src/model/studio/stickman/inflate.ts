// Raw deflate (RFC 1951) decoding into a buffer of a known size. Output beyond that size, a stream
// that ends early and malformed codes all fail, so a damaged or hostile entry never grows memory.

export class InflateError extends Error {}

const LENGTH_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258];
const LENGTH_EXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0];
const DIST_BASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577];
const DIST_EXTRA = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13];
const CODE_LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];

/** Canonical Huffman code as a table indexed by the next `bits` input bits: symbol << 4 | code length. */
interface Huffman {
  table: Int32Array;
  bits: number;
}

function huffman(lengths: ArrayLike<number>): Huffman {
  const counts = new Uint16Array(16);
  let maxLength = 0;
  for (let i = 0; i < lengths.length; i++) {
    counts[lengths[i]]++;
    if (lengths[i] > maxLength) maxLength = lengths[i];
  }
  counts[0] = 0;
  let left = 1;
  for (let len = 1; len < 16; len++) {
    left = left * 2 - counts[len];
    if (left < 0) throw new InflateError('an over-full code');
  }
  const next = new Uint16Array(16);
  for (let len = 1, code = 0; len < 16; len++) {
    code = (code + counts[len - 1]) << 1;
    next[len] = code;
  }
  const bits = Math.max(1, maxLength);
  // Unused slots stay -1: a code that means nothing.
  const table = new Int32Array(1 << bits).fill(-1);
  for (let symbol = 0; symbol < lengths.length; symbol++) {
    const len = lengths[symbol];
    if (len === 0) continue;
    const code = next[len]++;
    let reversed = 0;
    for (let i = 0; i < len; i++) reversed |= ((code >> i) & 1) << (len - 1 - i);
    for (let k = reversed; k < 1 << bits; k += 1 << len) table[k] = (symbol << 4) | len;
  }
  return { table, bits };
}

const FIXED_LITERALS = huffman(Array.from({ length: 288 }, (_, i) => (i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8)));
const FIXED_DISTANCES = huffman(new Array<number>(30).fill(5));

class Bits {
  private pos = 0;
  private bitBuf = 0;
  private bitCount = 0;
  constructor(private readonly bytes: Uint8Array) {}

  bits(n: number): number {
    while (this.bitCount < n) {
      if (this.pos >= this.bytes.length) throw new InflateError('the data end early');
      this.bitBuf |= this.bytes[this.pos++] << this.bitCount;
      this.bitCount += 8;
    }
    const value = this.bitBuf & ((1 << n) - 1);
    this.bitBuf >>>= n;
    this.bitCount -= n;
    return value;
  }

  alignedBytes(n: number): Uint8Array {
    // Whole bytes read ahead go back to the input; the bits left of the current byte are dropped.
    this.pos -= this.bitCount >> 3;
    this.bitBuf = 0;
    this.bitCount = 0;
    if (this.pos + n > this.bytes.length) throw new InflateError('the data end early');
    const out = this.bytes.subarray(this.pos, this.pos + n);
    this.pos += n;
    return out;
  }

  decode(h: Huffman): number {
    while (this.bitCount < h.bits && this.pos < this.bytes.length) {
      this.bitBuf |= this.bytes[this.pos++] << this.bitCount;
      this.bitCount += 8;
    }
    const entry = h.table[this.bitBuf & ((1 << h.bits) - 1)];
    const len = entry & 15;
    if (entry < 0) throw new InflateError('a code that means nothing');
    if (len > this.bitCount) throw new InflateError('the data end early');
    this.bitBuf >>>= len;
    this.bitCount -= len;
    return entry >> 4;
  }
}

/** Inflates raw deflate data that must come to exactly `size` bytes. */
export function inflateRaw(data: Uint8Array, size: number): Uint8Array {
  const out = new Uint8Array(size);
  const bits = new Bits(data);
  let at = 0;
  const full = (): never => {
    throw new InflateError('more data than declared');
  };
  let last = 0;
  while (last === 0) {
    last = bits.bits(1);
    const type = bits.bits(2);
    if (type === 0) {
      const head = bits.alignedBytes(4);
      const len = head[0] | (head[1] << 8);
      if ((len ^ (head[2] | (head[3] << 8))) !== 0xffff) throw new InflateError('a stored block of a broken length');
      if (at + len > size) full();
      out.set(bits.alignedBytes(len), at);
      at += len;
      continue;
    }
    if (type === 3) throw new InflateError('a block of an unknown type');
    let literals = FIXED_LITERALS;
    let distances = FIXED_DISTANCES;
    if (type === 2) [literals, distances] = dynamicCodes(bits);
    for (;;) {
      const symbol = bits.decode(literals);
      if (symbol < 256) {
        if (at >= size) full();
        out[at++] = symbol;
      } else if (symbol === 256) {
        break;
      } else {
        const li = symbol - 257;
        if (li >= 29) throw new InflateError('a length that means nothing');
        const length = LENGTH_BASE[li] + bits.bits(LENGTH_EXTRA[li]);
        const di = bits.decode(distances);
        if (di >= 30) throw new InflateError('a distance that means nothing');
        const distance = DIST_BASE[di] + bits.bits(DIST_EXTRA[di]);
        if (distance > at) throw new InflateError('a distance before the start');
        if (at + length > size) full();
        for (let k = 0; k < length; k++, at++) out[at] = out[at - distance];
      }
    }
  }
  if (at !== size) throw new InflateError('less data than declared');
  return out;
}

function dynamicCodes(bits: Bits): [Huffman, Huffman] {
  const nLit = bits.bits(5) + 257;
  const nDist = bits.bits(5) + 1;
  const nCode = bits.bits(4) + 4;
  if (nLit > 286 || nDist > 30) throw new InflateError('too many codes');
  const codeLengths = new Uint8Array(19);
  for (let i = 0; i < nCode; i++) codeLengths[CODE_LENGTH_ORDER[i]] = bits.bits(3);
  const lengthCode = huffman(codeLengths);
  const lengths = new Uint8Array(nLit + nDist);
  for (let i = 0; i < nLit + nDist; ) {
    const symbol = bits.decode(lengthCode);
    if (symbol < 16) {
      lengths[i++] = symbol;
      continue;
    }
    let repeat: number;
    let value = 0;
    if (symbol === 16) {
      if (i === 0) throw new InflateError('a repeat with nothing before it');
      value = lengths[i - 1];
      repeat = 3 + bits.bits(2);
    } else if (symbol === 17) {
      repeat = 3 + bits.bits(3);
    } else {
      repeat = 11 + bits.bits(7);
    }
    if (i + repeat > nLit + nDist) throw new InflateError('too many code lengths');
    lengths.fill(value, i, i + repeat);
    i += repeat;
  }
  if (lengths[256] === 0) throw new InflateError('no end-of-block code');
  return [huffman(lengths.subarray(0, nLit)), huffman(lengths.subarray(nLit))];
}
