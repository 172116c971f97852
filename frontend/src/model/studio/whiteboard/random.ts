// The whiteboard's seeded generator: PCG64 (XSL-RR, 128-bit state) seeded through a SeedSequence, with
// draws made exactly as NumPy's default_rng makes them, so a board drawn here matches its reference.
// The steps run in WebAssembly, a block ahead; the 128-bit state and increment are held as four 32-bit words,
// least significant first.
import { KernelMemory } from './image/wasm';
import { KERNEL_BASE64 } from './pcg64Kernel';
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

const MULTIPLIER = 47026247687942121848144207491837523525n;

// Outputs are made by the WebAssembly kernel a block at a time; each is two words, its low and high half.
const STEP_WORDS = 2;
const FIRST_BLOCK = 4;
const LARGEST_BLOCK = 1024;
const UNIT = 2 ** -53;
let kernel: { words: Uint32Array; gen: number; out: number; steps: (gen: number, out: number, n: number) => void } | null = null;

function pcgKernel(): NonNullable<typeof kernel> {
  if (kernel === null) {
    const wasm = new KernelMemory(KERNEL_BASE64, 4, 4);
    const out = wasm.base + 32;
    const bytes = wasm.bytes(out + LARGEST_BLOCK * STEP_WORDS * 4) as Uint8Array;
    const steps = wasm.exports.steps as (gen: number, out: number, n: number) => void;
    kernel = { words: new Uint32Array(bytes.buffer), gen: wasm.base >> 2, out: out >> 2, steps };
  }
  return kernel;
}

function wordsOf(value: bigint): Uint32Array {
  const words = new Uint32Array(4);
  for (let i = 0; i < 4; i++) words[i] = Number((value >> BigInt(32 * i)) & 0xffffffffn);
  return words;
}

function valueOf(words: ArrayLike<number>, at = 0): bigint {
  let value = 0n;
  for (let i = 3; i >= 0; i--) value = (value << 32n) | BigInt(words[at + i]);
  return value;
}

const DECIMAL = /^(0|[1-9][0-9]{0,38})$/;

/** PCG64 as NumPy's default_rng runs it. */
export class Pcg64Random {
  private readonly inc: Uint32Array;
  // The state before the buffered steps, and after the last of them.
  private start: Uint32Array;
  private head: Uint32Array;
  private steps: Uint32Array;
  private pos = 0;
  private len = 0;
  private block = FIRST_BLOCK;
  private spare: number | null = null;

  private constructor(state: Uint32Array, inc: Uint32Array) {
    this.start = state;
    this.head = state.slice();
    this.inc = inc;
    this.steps = new Uint32Array(FIRST_BLOCK * STEP_WORDS);
  }

  /** default_rng(seed): SeedSequence words seed PCG64's state and stream. */
  static seeded(seed: number): Pcg64Random {
    const w = seedSequenceWords(seed, 8);
    const u64 = (i: number): bigint => (BigInt(w[2 * i + 1]) << 32n) | BigInt(w[2 * i]);
    const initState = (u64(0) << 64n) | u64(1);
    const initSeq = (u64(2) << 64n) | u64(3);
    const inc = ((initSeq << 1n) | 1n) % TWO128;
    const state = (((inc + initState) % TWO128) * MULTIPLIER + inc) % TWO128;
    return new Pcg64Random(wordsOf(state), wordsOf(inc));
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
    const random = new Pcg64Random(wordsOf(s), wordsOf(i));
    random.spare = spare;
    return random;
  }

  save(): SavedRandom {
    return { state: valueOf(this.stateNow()).toString(), inc: valueOf(this.inc).toString(), spare: this.spare };
  }

  /** The state after the last step drawn: the block's start advanced by the steps drawn from it. */
  private stateNow(): Uint32Array {
    if (this.pos === 0) return this.start;
    const k = pcgKernel();
    k.words.set(this.start, k.gen);
    k.words.set(this.inc, k.gen + 4);
    k.steps(k.gen << 2, 0, this.pos);
    return k.words.slice(k.gen, k.gen + 4);
  }

  /** An independent generator at the same point of the same stream. */
  clone(): Pcg64Random {
    const copy = new Pcg64Random(this.start.slice(), this.inc.slice());
    copy.head = this.head.slice();
    copy.steps = this.steps.slice();
    copy.pos = this.pos;
    copy.len = this.len;
    copy.block = this.block;
    copy.spare = this.spare;
    return copy;
  }

  /** Makes the next block of steps; blocks grow, so a generator used for a few draws makes few. */
  private refill(): void {
    const k = pcgKernel();
    const n = this.block;
    this.start = this.head.slice();
    k.words.set(this.head, k.gen);
    k.words.set(this.inc, k.gen + 4);
    k.steps(k.gen << 2, k.out << 2, n);
    if (this.steps.length < n * STEP_WORDS) this.steps = new Uint32Array(n * STEP_WORDS);
    this.steps.set(k.words.subarray(k.out, k.out + n * STEP_WORDS));
    this.head.set(k.words.subarray(k.gen, k.gen + 4));
    this.pos = 0;
    this.len = n;
    if (n < LARGEST_BLOCK) this.block = n * 2;
  }

  /** The next 64-bit output. */
  nextUint64(): bigint {
    if (this.pos === this.len) this.refill();
    const i = STEP_WORDS * this.pos++;
    return (BigInt(this.steps[i + 1]) << 32n) | BigInt(this.steps[i]);
  }

  /** A double in [0, 1): the output's top 53 bits over 2^53. */
  random(): number {
    if (this.pos === this.len) this.refill();
    const i = this.pos++ << 1;
    const steps = this.steps;
    return (steps[i + 1] * 2097152 + (steps[i] >>> 11)) * UNIT;
  }

  /** A 32-bit draw: the kept upper half when there is one, else the lower half of a new output. */
  nextUint32(): number {
    if (this.spare !== null) {
      const kept = this.spare;
      this.spare = null;
      return kept;
    }
    if (this.pos === this.len) this.refill();
    const i = STEP_WORDS * this.pos++;
    this.spare = this.steps[i + 1];
    return this.steps[i];
  }

  /** Moves past `n` 32-bit draws as nextUint32 would make them, without making them. */
  skipUint32(n: number): void {
    if (!(n > 0)) return;
    if (this.spare !== null) {
      this.spare = null;
      n--;
    }
    this.skipSteps(Math.floor(n / 2));
    if (n % 2 === 1) this.nextUint32();
  }

  /** Moves past `n` 64-bit outputs: those buffered first, then the state jumped ahead in O(log n). */
  private skipSteps(n: number): void {
    const buffered = Math.min(n, this.len - this.pos);
    this.pos += buffered;
    let rest = BigInt(n - buffered);
    if (rest === 0n) return;
    // An LCG step s → M s + c taken `rest` times is one step s → A s + C.
    let mult = MULTIPLIER;
    let plus = valueOf(this.inc);
    let accMult = 1n;
    let accPlus = 0n;
    while (rest > 0n) {
      if (rest & 1n) {
        accMult = (accMult * mult) % TWO128;
        accPlus = (accPlus * mult + plus) % TWO128;
      }
      plus = ((mult + 1n) * plus) % TWO128;
      mult = (mult * mult) % TWO128;
      rest >>= 1n;
    }
    this.head = wordsOf((accMult * valueOf(this.head) + accPlus) % TWO128);
    this.start = this.head.slice();
    this.pos = 0;
    this.len = 0;
  }

  /** A single-precision value in [0, 1). */
  randomFloat32(): number {
    return (this.nextUint32() >>> 8) / 16777216;
  }

  /** Fills `out` with randomFloat32 draws, in order. */
  fillFloat32(out: Float32Array): void {
    const n = out.length;
    let i = 0;
    if (i < n && this.spare !== null) out[i++] = this.randomFloat32();
    while (i + 1 < n) {
      if (this.pos === this.len) this.refill();
      const steps = this.steps;
      const end = Math.min(this.len, this.pos + ((n - i) >> 1));
      for (let p = this.pos; p < end; p++) {
        out[i++] = (steps[2 * p] >>> 8) / 16777216;
        out[i++] = (steps[2 * p + 1] >>> 8) / 16777216;
      }
      this.pos = end;
    }
    if (i < n) out[i] = this.randomFloat32();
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
      if (this.pos === this.len) this.refill();
      const i = STEP_WORDS * this.pos++;
      const hi = this.steps[i + 1];
      const lo = this.steps[i];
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
