// The whiteboard's seeded generator: PCG64 (XSL-RR, 128-bit state) seeded through a SeedSequence, with
// draws made exactly as NumPy's default_rng makes them, so a board drawn here matches its reference.
// The 128-bit state is held as eight 16-bit limbs, least significant first, so every product and
// running sum stays exact in a double.
import { FI, KI, WI, ZIGGURAT_INV_R, ZIGGURAT_R } from './zigguratTables';

/** The generator's saved form: state and increment as decimal texts, and the kept upper half of a 64-bit draw. */
export interface SavedRandom {
  readonly state: string;
  readonly inc: string;
  readonly spare: number | null;
}

const MASK32 = 0xffffffff;
const TWO32 = 4294967296;
const TWO128 = 1n << 128n;

// SeedSequence's hash and mix constants (pool of four 32-bit words).
const POOL_SIZE = 4;
const INIT_A = 0x43b0d7e5;
const MULT_A = 0x931e8875;
const INIT_B = 0x8b51f9dd;
const MULT_B = 0x58f38ded;
const MIX_MULT_L = 0xca01f9dd;
const MIX_MULT_R = 0x4973f715;

/** SeedSequence(entropy).generate_state(words, uint32) for a whole-number entropy. */
export function seedSequenceWords(seed: number, words: number): Uint32Array {
  checkSeed(seed);
  const entropy = seed < TWO32 ? [seed] : [seed % TWO32, Math.floor(seed / TWO32)];
  let hashConst = INIT_A;
  const hashmix = (value: number): number => {
    let v = (value ^ hashConst) >>> 0;
    hashConst = Math.imul(hashConst, MULT_A) >>> 0;
    v = Math.imul(v, hashConst) >>> 0;
    return (v ^ (v >>> 16)) >>> 0;
  };
  const mix = (x: number, y: number): number => {
    const r = (Math.imul(MIX_MULT_L, x) - Math.imul(MIX_MULT_R, y)) >>> 0;
    return (r ^ (r >>> 16)) >>> 0;
  };
  const pool = new Uint32Array(POOL_SIZE);
  for (let i = 0; i < POOL_SIZE; i++) pool[i] = hashmix(i < entropy.length ? entropy[i] : 0);
  for (let src = 0; src < POOL_SIZE; src++) {
    for (let dst = 0; dst < POOL_SIZE; dst++) {
      if (src !== dst) pool[dst] = mix(pool[dst], hashmix(pool[src]));
    }
  }
  for (let src = POOL_SIZE; src < entropy.length; src++) {
    for (let dst = 0; dst < POOL_SIZE; dst++) pool[dst] = mix(pool[dst], hashmix(entropy[src]));
  }
  const out = new Uint32Array(words);
  let constB = INIT_B;
  for (let i = 0; i < words; i++) {
    let v = (pool[i % POOL_SIZE] ^ constB) >>> 0;
    constB = Math.imul(constB, MULT_B) >>> 0;
    v = Math.imul(v, constB) >>> 0;
    out[i] = (v ^ (v >>> 16)) >>> 0;
  }
  return out;
}

function checkSeed(seed: unknown): asserts seed is number {
  if (typeof seed !== 'number' || !Number.isSafeInteger(seed) || seed < 0) {
    throw new Error(`a seed is a whole number from 0 to 2^53 - 1, not ${String(seed)}`);
  }
}

// The PCG64 multiplier 47026247687942121848144207491837523525 in 16-bit limbs, least significant first.
const M = limbsOf(47026247687942121848144207491837523525n);

// The same multiplier's limbs as constants, for the hot step.
const M0 = 0xf645;
const M1 = 0x9fcc;
const M2 = 0xdf64;
const M3 = 0x4385;
const M4 = 0x5da4;
const M5 = 0x1fc6;
const M6 = 0xed05;
const M7 = 0x2360;

function limbsOf(value: bigint): Uint32Array {
  const limbs = new Uint32Array(8);
  for (let i = 0; i < 8; i++) limbs[i] = Number((value >> BigInt(16 * i)) & 0xffffn);
  return limbs;
}

function valueOf(limbs: Uint32Array): bigint {
  let value = 0n;
  for (let i = 7; i >= 0; i--) value = (value << 16n) | BigInt(limbs[i]);
  return value;
}

const DECIMAL = /^(0|[1-9][0-9]{0,38})$/;

/** PCG64 as NumPy's default_rng runs it. */
export class Pcg64Random {
  // State and increment limbs as plain fields, the fastest place for the step to read and write them.
  private s0 = 0; private s1 = 0; private s2 = 0; private s3 = 0; private s4 = 0; private s5 = 0; private s6 = 0; private s7 = 0;
  private readonly i0: number; private readonly i1: number; private readonly i2: number; private readonly i3: number;
  private readonly i4: number; private readonly i5: number; private readonly i6: number; private readonly i7: number;
  private spare: number | null = null;
  // The two halves of the last 64-bit output.
  private hi = 0;
  private lo = 0;

  private constructor(state: bigint, inc: bigint) {
    const st = limbsOf(state);
    [this.s0, this.s1, this.s2, this.s3, this.s4, this.s5, this.s6, this.s7] = st;
    const ic = limbsOf(inc);
    [this.i0, this.i1, this.i2, this.i3, this.i4, this.i5, this.i6, this.i7] = ic;
  }

  private stateLimbs(): Uint32Array {
    return Uint32Array.of(this.s0, this.s1, this.s2, this.s3, this.s4, this.s5, this.s6, this.s7);
  }

  private incLimbs(): Uint32Array {
    return Uint32Array.of(this.i0, this.i1, this.i2, this.i3, this.i4, this.i5, this.i6, this.i7);
  }

  /** default_rng(seed): SeedSequence words seed PCG64's state and stream. */
  static seeded(seed: number): Pcg64Random {
    const w = seedSequenceWords(seed, 8);
    const u64 = (i: number): bigint => (BigInt(w[2 * i + 1]) << 32n) | BigInt(w[2 * i]);
    const initState = (u64(0) << 64n) | u64(1);
    const initSeq = (u64(2) << 64n) | u64(3);
    const inc = ((initSeq << 1n) | 1n) % TWO128;
    const multiplier = valueOf(M);
    const state = (((inc + initState) % TWO128) * multiplier + inc) % TWO128;
    return new Pcg64Random(state, inc);
  }

  /** A generator restored from its saved form; no draw is pending beyond the kept half. */
  static restore(saved: SavedRandom): Pcg64Random {
    const { state, inc, spare } = saved ?? ({} as SavedRandom);
    if (typeof state !== 'string' || typeof inc !== 'string' || !DECIMAL.test(state) || !DECIMAL.test(inc)) {
      throw new Error("a generator's state and increment are decimal integers");
    }
    const s = BigInt(state);
    const i = BigInt(inc);
    if (s >= TWO128 || i >= TWO128 || (i & 1n) === 0n) {
      throw new Error("a generator's state is under 2^128 and its increment odd");
    }
    if (spare !== null && !(Number.isInteger(spare) && spare >= 0 && spare <= MASK32)) {
      throw new Error("a generator's kept half is a 32-bit word or nothing");
    }
    const random = new Pcg64Random(s, i);
    random.spare = spare;
    return random;
  }

  save(): SavedRandom {
    return { state: valueOf(this.stateLimbs()).toString(), inc: valueOf(this.incLimbs()).toString(), spare: this.spare };
  }

  clone(): Pcg64Random {
    return Pcg64Random.restore(this.save());
  }

  /** Advances the state and leaves the 64-bit output in hi and lo. */
  private step(): void {
    const { s0, s1, s2, s3, s4, s5, s6, s7 } = this;
    let c = s0 * M0 + this.i0;
    let q = Math.floor(c / 65536);
    const r0 = c - q * 65536;
    c = q + s0 * M1 + s1 * M0 + this.i1;
    q = Math.floor(c / 65536);
    const r1 = c - q * 65536;
    c = q + s0 * M2 + s1 * M1 + s2 * M0 + this.i2;
    q = Math.floor(c / 65536);
    const r2 = c - q * 65536;
    c = q + s0 * M3 + s1 * M2 + s2 * M1 + s3 * M0 + this.i3;
    q = Math.floor(c / 65536);
    const r3 = c - q * 65536;
    c = q + s0 * M4 + s1 * M3 + s2 * M2 + s3 * M1 + s4 * M0 + this.i4;
    q = Math.floor(c / 65536);
    const r4 = c - q * 65536;
    c = q + s0 * M5 + s1 * M4 + s2 * M3 + s3 * M2 + s4 * M1 + s5 * M0 + this.i5;
    q = Math.floor(c / 65536);
    const r5 = c - q * 65536;
    c = q + s0 * M6 + s1 * M5 + s2 * M4 + s3 * M3 + s4 * M2 + s5 * M1 + s6 * M0 + this.i6;
    q = Math.floor(c / 65536);
    const r6 = c - q * 65536;
    c = q + s0 * M7 + s1 * M6 + s2 * M5 + s3 * M4 + s4 * M3 + s5 * M2 + s6 * M1 + s7 * M0 + this.i7;
    const r7 = c - Math.floor(c / 65536) * 65536;
    this.s0 = r0; this.s1 = r1; this.s2 = r2; this.s3 = r3; this.s4 = r4; this.s5 = r5; this.s6 = r6; this.s7 = r7;
    // XSL-RR: (high 64 XOR low 64) rotated right by the state's top six bits.
    const xHi = ((r7 << 16) | r6) ^ ((r3 << 16) | r2);
    const xLo = ((r5 << 16) | r4) ^ ((r1 << 16) | r0);
    const rot = r7 >>> 10;
    if (rot === 0) {
      this.hi = xHi >>> 0;
      this.lo = xLo >>> 0;
    } else if (rot < 32) {
      this.hi = ((xHi >>> rot) | (xLo << (32 - rot))) >>> 0;
      this.lo = ((xLo >>> rot) | (xHi << (32 - rot))) >>> 0;
    } else if (rot === 32) {
      this.hi = xLo >>> 0;
      this.lo = xHi >>> 0;
    } else {
      const k = rot - 32;
      this.hi = ((xLo >>> k) | (xHi << (32 - k))) >>> 0;
      this.lo = ((xHi >>> k) | (xLo << (32 - k))) >>> 0;
    }
  }

  /** The next 64-bit output. */
  nextUint64(): bigint {
    this.step();
    return (BigInt(this.hi) << 32n) | BigInt(this.lo);
  }

  /** A double in [0, 1): the output's top 53 bits over 2^53. */
  random(): number {
    this.step();
    return (this.hi * 2097152 + (this.lo >>> 11)) / 9007199254740992;
  }

  /** A 32-bit draw: the kept upper half when there is one, else the lower half of a new output. */
  nextUint32(): number {
    if (this.spare !== null) {
      const kept = this.spare;
      this.spare = null;
      return kept;
    }
    this.step();
    this.spare = this.hi;
    return this.lo;
  }

  /** A single-precision value in [0, 1). */
  randomFloat32(): number {
    return (this.nextUint32() >>> 8) / 16777216;
  }

  uniform(low = 0, high = 1): number {
    return low + (high - low) * this.random();
  }

  normal(mean = 0, deviation = 1): number {
    return mean + deviation * this.standardNormal();
  }

  /** A standard normal from the 256-layer ziggurat. */
  standardNormal(): number {
    for (;;) {
      this.step();
      const hi = this.hi;
      const lo = this.lo;
      const idx = lo & 0xff;
      const rabs = (hi & 0x1fffffff) * 8388608 + (lo >>> 9);
      let x = rabs * WI[idx];
      if (lo & 0x100) x = -x;
      if (rabs < KI[idx]) return x;
      if (idx === 0) {
        for (;;) {
          const xx = -ZIGGURAT_INV_R * Math.log1p(-this.random());
          const yy = -Math.log1p(-this.random());
          if (yy + yy > xx * xx) return (lo >>> 17) & 1 ? -(ZIGGURAT_R + xx) : ZIGGURAT_R + xx;
        }
      }
      if ((FI[idx - 1] - FI[idx]) * this.random() + FI[idx] < Math.exp(-0.5 * x * x)) return x;
    }
  }
}
