// Python's random.Random: MT19937 seeded by init_by_array from an integer seed, with its random(),
// getrandbits() and randrange(n).

const N = 624;
const M = 397;

/** The seed's |trunc(s)| as 32-bit words from the least significant; non-finite seeds read as 0. */
function seedKey(seed: number): number[] {
  let rest = Number.isFinite(seed) ? BigInt(Math.trunc(Math.abs(seed))) : 0n;
  const key: number[] = [];
  do {
    key.push(Number(rest & 0xffffffffn));
    rest >>= 32n;
  } while (rest > 0n);
  return key;
}

export class PyRandom {
  private readonly state = new Uint32Array(N);
  private index = N;

  constructor(seed: number) {
    const mt = this.state;
    mt[0] = 19650218;
    for (let i = 1; i < N; i += 1) {
      const prev = mt[i - 1]!;
      mt[i] = Math.imul(1812433253, prev ^ (prev >>> 30)) + i;
    }
    const key = seedKey(seed);
    let i = 1;
    let j = 0;
    for (let k = Math.max(N, key.length); k > 0; k -= 1) {
      const prev = mt[i - 1]!;
      mt[i] = (mt[i]! ^ Math.imul(prev ^ (prev >>> 30), 1664525)) + key[j]! + j;
      i += 1;
      j += 1;
      if (i >= N) {
        mt[0] = mt[N - 1]!;
        i = 1;
      }
      if (j >= key.length) j = 0;
    }
    for (let k = N - 1; k > 0; k -= 1) {
      const prev = mt[i - 1]!;
      mt[i] = (mt[i]! ^ Math.imul(prev ^ (prev >>> 30), 1566083941)) - i;
      i += 1;
      if (i >= N) {
        mt[0] = mt[N - 1]!;
        i = 1;
      }
    }
    mt[0] = 0x80000000;
  }

  private twist(): void {
    const mt = this.state;
    let k = 0;
    for (; k < N - M; k += 1) {
      const y = (mt[k]! & 0x80000000) | (mt[k + 1]! & 0x7fffffff);
      mt[k] = mt[k + M]! ^ (y >>> 1) ^ (-(y & 1) & 0x9908b0df);
    }
    for (; k < N - 1; k += 1) {
      const y = (mt[k]! & 0x80000000) | (mt[k + 1]! & 0x7fffffff);
      mt[k] = mt[k + M - N]! ^ (y >>> 1) ^ (-(y & 1) & 0x9908b0df);
    }
    const y = (mt[N - 1]! & 0x80000000) | (mt[0]! & 0x7fffffff);
    mt[N - 1] = mt[M - 1]! ^ (y >>> 1) ^ (-(y & 1) & 0x9908b0df);
    this.index = 0;
  }

  /** The next 32-bit output. */
  private next(): number {
    if (this.index >= N) this.twist();
    let y = this.state[this.index]!;
    this.index += 1;
    y ^= y >>> 11;
    y ^= (y << 7) & 0x9d2c5680;
    y ^= (y << 15) & 0xefc60000;
    y ^= y >>> 18;
    return y >>> 0;
  }

  /** getrandbits(k) for 0 ≤ k ≤ 32. */
  getrandbits(k: number): number {
    if (!Number.isInteger(k) || k < 0 || k > 32) throw new RangeError('getrandbits() takes 0 to 32 bits here');
    return k === 0 ? 0 : this.next() >>> (32 - k);
  }

  /** random(): a double in [0, 1) from 53 random bits. */
  random(): number {
    const a = this.next() >>> 5;
    const b = this.next() >>> 6;
    return (a * 67108864 + b) / 9007199254740992;
  }

  /** randrange(n): an integer in [0, n) for 0 < n < 2^32. */
  randrange(n: number): number {
    if (!Number.isInteger(n) || n >= 2 ** 32) throw new RangeError('randrange() takes an integer below 2**32 here');
    if (n <= 0) throw new RangeError('empty range for randrange()');
    const k = 32 - Math.clz32(n);
    const shift = 32 - k;
    let r = this.next() >>> shift;
    while (r >= n) r = this.next() >>> shift;
    return r;
  }
}
